#pragma once
// What user input the program's windows take, in one place, for the whole application. Qt decides
// which windows a modal window blocks (their window-system input never arrives) and holds the window
// system's input during a held wait (core/Wait.h); this filter adds only what Qt has no rule for:
// - input that reaches a window all the same (a posted click or key, a close) is dropped on a window
//   Qt holds blocked, and during a wait wherever the wait does not let it (core/Wait.h);
// - a screen reader's actions (core/ui/AccessoSorvegliato.h) ask inputEscluso first: Qt runs them
//   past modality and waits. The animated click a screen reader's "press" queues runs with no effect
//   where it lands on a window that takes no input by then;
// - a popup (a completion list, a combo box's list, a menu, a calendar) takes input when the window
//   it was opened from does, whoever its parent is. Input it may not take closes it, as a click
//   outside it would, so it never holds the mouse while refusing it.
// Finestre installs it with the program's windows.
#include <QObject>

class QAbstractButton;
class QWidget;

class FiltroInput final : public QObject
{
    Q_OBJECT
public:
    FiltroInput();

    // Whether user input for `w` is dropped now, by the rules above.
    static bool inputEscluso(const QWidget* w);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static void premiSenzaEffetto(QAbstractButton* b, QEvent* e);
};
