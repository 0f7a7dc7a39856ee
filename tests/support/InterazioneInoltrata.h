/*
 * Forwards every Interaction call, with its arguments unchanged, to the Interaction given at
 * construction and returns that one's answer; a subclass that overrides one method changes only
 * that call, and every other call still reaches the wrapped object.
 */
#pragma once
// An Interaction that hands every question to another one: a test overrides only what it watches or
// answers differently.
#include "core/Interaction.h"

class InterazioneInoltrata : public Interaction
{
public:
    explicit InterazioneInoltrata(Interaction& a) : m_a(a) {}
    Button ask(const QString& t, Buttons b, Icon i, Button d, const QString& ti) override
    {
        return m_a.ask(t, b, i, d, ti);
    }
    std::optional<QString> askText(const QString& p, const QString& t, const QString& i) override
    {
        return m_a.askText(p, t, i);
    }
    QString chooseOpenFile(const QString& t, const QString& d, const QStringList& f) override
    {
        return m_a.chooseOpenFile(t, d, f);
    }
    QString chooseSaveFile(const QString& t, const QString& d, const QStringList& f) override
    {
        return m_a.chooseSaveFile(t, d, f);
    }
    QString chooseFolder(const QString& t, const QString& d) override { return m_a.chooseFolder(t, d); }
    std::optional<QColor> chooseColor(const QColor& c) override { return m_a.chooseColor(c); }
    bool askTechnician() override { return m_a.askTechnician(); }
    void notice(const QString& t) override { m_a.notice(t); }
    void noticeWithoutWaiting(const QString& t) override { m_a.noticeWithoutWaiting(t); }
    void showTextFile(const QString& p) override { m_a.showTextFile(p); }

private:
    // Held by reference: the wrapped Interaction must outlive this object, and every forwarded
    // call goes to that same instance.
    Interaction& m_a;
};
