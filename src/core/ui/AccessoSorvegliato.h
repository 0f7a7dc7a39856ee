#pragma once
// What a screen reader may do to the program's widgets. Qt's own accessibility interfaces stay
// (their names, roles, states, texts and children); each widget's is wrapped so that what would
// change something (an action such as press, toggle or ShowMenu, a text set or inserted, a value,
// a row or column selected) first asks FiltroInput whether the widget's window takes input now, and
// does nothing where it does not. Qt runs these actions past modality and waits.
//
// Qt has no public way to decorate its own interfaces: the factory asks Qt for its interface
// again and wraps it. Qt's cache keeps both for the widget (it keeps one per class of a widget
// that is still being built) and answers with the later, the wrapper; both go with the widget.
// The items of lists and the tabs of tab bars are no objects of their own: they stay Qt's, and
// selecting an item goes through its list's (wrapped) selection where the list selects rows.
namespace AccessoSorvegliato {
// Installs the wrapping factory, once for the process.
void installa();
} // namespace AccessoSorvegliato
