#pragma once
// A dialog run modally from a window's handler. The dialog is made on the heap and watched: a
// wait that runs events can see its parent window closed and deleted, and the dialog with it, so
// a dialog on the stack would be deleted twice. Gone, it counts as cancelled.
#include <QDialog>
#include <QPointer>
#include <utility>

template <class D> class Modale
{
public:
    template <class... A> explicit Modale(A&&... argomenti) : m_d(new D(std::forward<A>(argomenti)...)) {}
    ~Modale() { delete m_d.data(); }
    Modale(const Modale&) = delete;
    Modale& operator=(const Modale&) = delete;

    D* operator->() const { return m_d.data(); }
    D* get() const { return m_d.data(); }
    // False once the dialog went with its parent.
    explicit operator bool() const { return !m_d.isNull(); }

    // The dialog's own result; `annullato` when it is gone before or during the wait.
    int exec(int annullato = QDialog::Rejected)
    {
        if (!m_d)
            return annullato;
        const int esito = m_d->exec();
        return m_d ? esito : annullato;
    }

private:
    QPointer<D> m_d;
};
