/*
 * Answers every Interaction call from the queues and callbacks declared in the header, and records
 * each question in order without showing anything. Message boxes and notices both land in `shown`;
 * message boxes, input boxes and pickers land in `asked`; input boxes and pickers also land in
 * `prompts`.
 */
#include "support/ScriptedInteraction.h"

Interaction::Button ScriptedInteraction::ask(const QString& text, Buttons buttons, Icon, Button, const QString&)
{
    QString t = text;
    // CR LF becomes a plain line break before the text is recorded or handed to a callback, so
    // tests compare only one form.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown << t;
    asked << t;
    if (onShown)
        onShown(t);
    // answerWith takes priority over the queue and leaves the queue untouched.
    if (answerWith)
        return answerWith(t, buttons);
    if (!answers.isEmpty())
        return answers.dequeue();
    for (Button b : {Ok, Yes, No, Cancel, Abort, Retry, Ignore})
        if (buttons & b)
            return b;
    return Ok;
}

std::optional<QString> ScriptedInteraction::askText(const QString& prompt, const QString&, const QString&)
{
    asked << prompt;
    prompts << prompt;
    // An empty queue answers as a cancel; a queued nullopt also cancels, in its turn.
    return texts.isEmpty() ? std::nullopt : texts.dequeue();
}

QString ScriptedInteraction::picker(const QString& title, const QString& dir)
{
    asked << title;
    prompts << title;
    pickerDirs << dir;
    return paths.isEmpty() ? QString() : paths.dequeue();
}

QString ScriptedInteraction::chooseOpenFile(const QString& title, const QString& dir, const QStringList& filters)
{
    // The filters are recorded first; the shared picker then records the title and the folder.
    filtersSeen << filters;
    return picker(title, dir);
}

QString ScriptedInteraction::chooseSaveFile(const QString& title, const QString& dir, const QStringList& filters)
{
    filtersSeen << filters;
    return picker(title, dir);
}

QString ScriptedInteraction::chooseFolder(const QString& title, const QString& dir)
{
    return picker(title, dir);
}

std::optional<QColor> ScriptedInteraction::chooseColor(const QColor& initial)
{
    initialColours << initial;
    if (colours.isEmpty())
        return std::nullopt;
    return colours.dequeue();
}

bool ScriptedInteraction::askTechnician()
{
    ++technicianAsked;
    // technicianAsked counts every call, whichever of the two sources answers it.
    return technicianWindow ? technicianWindow() : technician;
}

void ScriptedInteraction::notice(const QString& text)
{
    notices << text;
    shown << text;
    if (onShown)
        onShown(text);
}

void ScriptedInteraction::noticeWithoutWaiting(const QString& text)
{
    notice(text);
}

void ScriptedInteraction::showTextFile(const QString& path)
{
    filesShown << path;
}
