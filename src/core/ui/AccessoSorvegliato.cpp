/*
 * Installs an accessibility factory that wraps Qt's own interface for each widget in Sorvegliata.
 * The wrapper forwards every read unchanged, but lets a change through (an action, a text edit, a
 * cursor or selection move, a value or a table selection) only when consentito allows it.
 * sorveglia gets Qt's interface by asking queryAccessibleInterface again while the widget sits in
 * inCostruzione, so the nested call to this factory returns null and Qt builds its own, which the
 * wrapper then holds. interface_cast hands out the wrapper's own sub-interfaces only for the types
 * Qt's interface reports. installa registers the factory once for the process.
 */
#include "core/ui/AccessoSorvegliato.h"

#include "core/ui/FiltroInput.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace {

// Qt's interface of one widget, with every change asked of it checked first.
class Sorvegliata final : public QAccessibleInterface,
                          public QAccessibleActionInterface,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface,
                          public QAccessibleValueInterface,
                          public QAccessibleTableInterface
{
public:
    explicit Sorvegliata(QAccessibleInterface* qt) : m_qt(qt), m_oggetto(qt->object()) {}

    bool isValid() const override { return m_qt->isValid(); }
    // Its own copy: when the cache is emptied at the end Qt's interface may go first.
    QObject* object() const override { return m_oggetto; }
    QWindow* window() const override { return m_qt->window(); }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation r) const override
    {
        return m_qt->relations(r);
    }
    QAccessibleInterface* focusChild() const override { return m_qt->focusChild(); }
    QAccessibleInterface* childAt(int x, int y) const override { return m_qt->childAt(x, y); }
    QAccessibleInterface* parent() const override { return m_qt->parent(); }
    QAccessibleInterface* child(int i) const override { return m_qt->child(i); }
    int childCount() const override { return m_qt->childCount(); }
    int indexOfChild(const QAccessibleInterface* c) const override { return m_qt->indexOfChild(c); }
    QString text(QAccessible::Text t) const override { return m_qt->text(t); }
    void setText(QAccessible::Text t, const QString& testo) override
    {
        if (consentito())
            m_qt->setText(t, testo);
    }
    QRect rect() const override { return m_qt->rect(); }
    QAccessible::Role role() const override { return m_qt->role(); }
    QAccessible::State state() const override { return m_qt->state(); }
    QColor foregroundColor() const override { return m_qt->foregroundColor(); }
    QColor backgroundColor() const override { return m_qt->backgroundColor(); }
    // Forwarding the hook lets any extension Qt defines reach Qt's own interface.
    void virtual_hook(int id, void* data) override { m_qt->virtual_hook(id, data); }

    // The interfaces that change something are answered here, the others by Qt's own.
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        // Qt's interface is asked first: a type it lacks gets null, so a widget with no table
        // interface never shows one through the wrapper either.
        void* suo = m_qt->interface_cast(t);
        if (!suo)
            return nullptr;
        switch (t) {
        case QAccessible::ActionInterface:
            return static_cast<QAccessibleActionInterface*>(this);
        case QAccessible::TextInterface:
            return static_cast<QAccessibleTextInterface*>(this);
        case QAccessible::EditableTextInterface:
            return static_cast<QAccessibleEditableTextInterface*>(this);
        case QAccessible::ValueInterface:
            return static_cast<QAccessibleValueInterface*>(this);
        case QAccessible::TableInterface:
            return static_cast<QAccessibleTableInterface*>(this);
        // Every other type is Qt's own pointer, and calls through it reach Qt's interface
        // unchecked.
        default:
            return suo;
        }
    }

    // Actions: press, toggle, ShowMenu, increase, set focus...
    QStringList actionNames() const override { return azioni()->actionNames(); }
    QString localizedActionName(const QString& a) const override { return azioni()->localizedActionName(a); }
    QString localizedActionDescription(const QString& a) const override
    {
        return azioni()->localizedActionDescription(a);
    }
    // This is where a screen reader's press on a button is dropped while the widget's input is
    // excluded: the call returns and nothing happens.
    void doAction(const QString& a) override
    {
        if (consentito())
            azioni()->doAction(a);
    }
    QStringList keyBindingsForAction(const QString& a) const override { return azioni()->keyBindingsForAction(a); }

    // Text: reading as Qt's; the cursor and the selection move only where input is taken.
    void selection(int i, int* inizio, int* fine) const override { testo()->selection(i, inizio, fine); }
    int selectionCount() const override { return testo()->selectionCount(); }
    void addSelection(int inizio, int fine) override
    {
        if (consentito())
            testo()->addSelection(inizio, fine);
    }
    void removeSelection(int i) override
    {
        if (consentito())
            testo()->removeSelection(i);
    }
    void setSelection(int i, int inizio, int fine) override
    {
        if (consentito())
            testo()->setSelection(i, inizio, fine);
    }
    int cursorPosition() const override { return testo()->cursorPosition(); }
    void setCursorPosition(int p) override
    {
        if (consentito())
            testo()->setCursorPosition(p);
    }
    QString text(int inizio, int fine) const override { return testo()->text(inizio, fine); }
    QString textBeforeOffset(int o, QAccessible::TextBoundaryType b, int* inizio, int* fine) const override
    {
        return testo()->textBeforeOffset(o, b, inizio, fine);
    }
    QString textAfterOffset(int o, QAccessible::TextBoundaryType b, int* inizio, int* fine) const override
    {
        return testo()->textAfterOffset(o, b, inizio, fine);
    }
    QString textAtOffset(int o, QAccessible::TextBoundaryType b, int* inizio, int* fine) const override
    {
        return testo()->textAtOffset(o, b, inizio, fine);
    }
    int characterCount() const override { return testo()->characterCount(); }
    QRect characterRect(int o) const override { return testo()->characterRect(o); }
    int offsetAtPoint(const QPoint& p) const override { return testo()->offsetAtPoint(p); }
    void scrollToSubstring(int inizio, int fine) override { testo()->scrollToSubstring(inizio, fine); }
    QString attributes(int o, int* inizio, int* fine) const override { return testo()->attributes(o, inizio, fine); }

    // Editable text: every change checked.
    void deleteText(int inizio, int fine) override
    {
        if (consentito())
            modificabile()->deleteText(inizio, fine);
    }
    void insertText(int o, const QString& t) override
    {
        if (consentito())
            modificabile()->insertText(o, t);
    }
    void replaceText(int inizio, int fine, const QString& t) override
    {
        if (consentito())
            modificabile()->replaceText(inizio, fine, t);
    }

    // Values (spin boxes, dates, scroll bars).
    QVariant currentValue() const override { return valore()->currentValue(); }
    void setCurrentValue(const QVariant& v) override
    {
        if (consentito())
            valore()->setCurrentValue(v);
    }
    QVariant maximumValue() const override { return valore()->maximumValue(); }
    QVariant minimumValue() const override { return valore()->minimumValue(); }
    QVariant minimumStepSize() const override { return valore()->minimumStepSize(); }

    // Tables and lists: reading as Qt's; the selection changes only where input is taken.
    QAccessibleInterface* caption() const override { return tabella()->caption(); }
    QAccessibleInterface* summary() const override { return tabella()->summary(); }
    QAccessibleInterface* cellAt(int r, int c) const override { return tabella()->cellAt(r, c); }
    int selectedCellCount() const override { return tabella()->selectedCellCount(); }
    QList<QAccessibleInterface*> selectedCells() const override { return tabella()->selectedCells(); }
    QString columnDescription(int c) const override { return tabella()->columnDescription(c); }
    QString rowDescription(int r) const override { return tabella()->rowDescription(r); }
    int selectedColumnCount() const override { return tabella()->selectedColumnCount(); }
    int selectedRowCount() const override { return tabella()->selectedRowCount(); }
    int columnCount() const override { return tabella()->columnCount(); }
    int rowCount() const override { return tabella()->rowCount(); }
    QList<int> selectedColumns() const override { return tabella()->selectedColumns(); }
    QList<int> selectedRows() const override { return tabella()->selectedRows(); }
    bool isColumnSelected(int c) const override { return tabella()->isColumnSelected(c); }
    bool isRowSelected(int r) const override { return tabella()->isRowSelected(r); }
    // The && stops a refused selection at false without asking Qt's interface.
    bool selectRow(int r) override { return consentito() && tabella()->selectRow(r); }
    bool selectColumn(int c) override { return consentito() && tabella()->selectColumn(c); }
    bool unselectRow(int r) override { return consentito() && tabella()->unselectRow(r); }
    bool unselectColumn(int c) override { return consentito() && tabella()->unselectColumn(c); }
    void modelChange(QAccessibleTableModelChangeEvent* e) override { tabella()->modelChange(e); }

private:
    bool consentito() const
    {
        // The widget is read through the QPointer, so a destroyed widget or an invalid Qt
        // interface refuses every change; otherwise the input filter's own test decides.
        const auto* w = qobject_cast<const QWidget*>(m_oggetto.data());
        return w && m_qt->isValid() && !FiltroInput::inputEscluso(w);
    }
    // Asked only through interface_cast, which answers with them only where Qt's has them.
    QAccessibleActionInterface* azioni() const { return m_qt->actionInterface(); }
    // These accessors return null where Qt's interface lacks the type, and they are reached only
    // through pointers that interface_cast gave out for types Qt's interface reports.
    QAccessibleTextInterface* testo() const { return m_qt->textInterface(); }
    QAccessibleEditableTextInterface* modificabile() const { return m_qt->editableTextInterface(); }
    QAccessibleValueInterface* valore() const { return m_qt->valueInterface(); }
    QAccessibleTableInterface* tabella() const { return m_qt->tableInterface(); }

    // Every read and every allowed change is delegated to this interface, the one the factory
    // received.
    QAccessibleInterface* m_qt;
    // The QPointer turns null when the object is destroyed, which consentito tests before any
    // change.
    QPointer<QObject> m_oggetto;
};

// The widgets whose interface is being made: asked again, the factory leaves them to Qt's.
QList<const QObject*>& inCostruzione()
{
    static QList<const QObject*> l;
    return l;
}

QAccessibleInterface* sorveglia(const QString&, QObject* o)
{
    // Objects that are not widgets go to Qt's factories untouched, and a widget already in the
    // list marks the nested call, which is left to Qt's.
    if (!o || !o->isWidgetType() || inCostruzione().contains(o))
        return nullptr;
    // Without this marker, queryAccessibleInterface would call this factory again for the same
    // widget and recurse without end.
    inCostruzione().append(o);
    QAccessibleInterface* qt = QAccessible::queryAccessibleInterface(o);
    // The marker is removed right after the call, so any later query for this widget is wrapped
    // again.
    inCostruzione().removeOne(o);
    // A widget that Qt gives no interface gets none from the wrapper either.
    return qt ? new Sorvegliata(qt) : nullptr;
}

} // namespace

void AccessoSorvegliato::installa()
{
    // Once for the process: the interfaces made stay cached with their widgets.
    static const bool installata = [] {
        QAccessible::installFactory(sorveglia);
        return true;
    }();
    // Q_UNUSED only silences the warning about the unused variable; the lambda runs on the first
    // call alone, because a static local is initialized only once.
    Q_UNUSED(installata);
}
