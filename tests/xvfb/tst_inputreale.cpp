// Input that comes through the X server, as a user's does, during the two kinds of wait: a click
// and the window manager's close made during a held wait are served once the wait ends; during a
// wait for live controls the close is refused; a held wait with input held sleeps. Runs under its
// own Xvfb (QT_QPA_PLATFORM=xcb), where XTest moves the pointer and clicks.
#include "core/AppState.h"
#include "core/Wait.h"
#include "support/TestEnv.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <ctime>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace {

// A second connection to the X server, the user's hand.
class Mano
{
public:
    Mano() : m_c(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_c))
            return;
        m_radice = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
    }
    ~Mano() { xcb_disconnect(m_c); }
    Mano(const Mano&) = delete;
    Mano& operator=(const Mano&) = delete;
    bool ok() const { return m_radice != 0; }

    void clic(const QWidget* w)
    {
        const QPoint p = w->mapToGlobal(w->rect().center());
        xcb_test_fake_input(m_c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_radice, int16_t(p.x()), int16_t(p.y()), 0);
        xcb_test_fake_input(m_c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, m_radice, 0, 0, 0);
        xcb_test_fake_input(m_c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, m_radice, 0, 0, 0);
        xcb_flush(m_c);
    }

    // What a window manager sends for its close button.
    void chiudi(const QWidget* w)
    {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = xcb_window_t(w->winId());
        e.type = atomo("WM_PROTOCOLS");
        e.data.data32[0] = atomo("WM_DELETE_WINDOW");
        e.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_c, 0, e.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
        xcb_flush(m_c);
    }

private:
    xcb_atom_t atomo(const char* nome)
    {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(strlen(nome)), nome), nullptr);
        const xcb_atom_t a = r ? r->atom : 0;
        free(r);
        return a;
    }
    xcb_connection_t* m_c;
    xcb_window_t m_radice = 0;
};

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

} // namespace

class TestInputReale : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (QT_QPA_PLATFORM=xcb)");
    }

    // A click made while a window loads reaches its button once the load is over, not before; the
    // held wait sleeps meanwhile.
    void clicDuranteUnAttesaTrattenuta()
    {
        TestEnv env(false);
        Mano mano;
        QVERIFY(mano.ok());
        QPushButton b(QStringLiteral("Nuovo PLU"));
        b.resize(200, 80);
        b.show();
        QVERIFY(QTest::qWaitForWindowExposed(&b));
        int clic = 0;
        QObject::connect(&b, &QPushButton::clicked, [&clic] { ++clic; });
        QTimer::singleShot(100, [&] { mano.clic(&b); });
        const double prima = cpuMs();
        Attesa(1000 / app().wait.scale, InputUtente::Trattenuto);
        const double speso = cpuMs() - prima;
        QCOMPARE(clic, 0);
        QTRY_COMPARE_WITH_TIMEOUT(clic, 1, 2000);
        QVERIFY2(speso < 40, qPrintable(QStringLiteral("%1 ms of CPU in a 1 s held wait").arg(speso)));
    }

    // The window manager's close during a held wait closes the window after the wait; during a wait
    // for live controls it is refused and the window stays.
    void chiusuraDalGestoreDelleFinestre()
    {
        TestEnv env(false);
        Mano mano;
        QVERIFY(mano.ok());
        for (InputUtente tipo : {InputUtente::Trattenuto, InputUtente::SoloControlliVivi}) {
            QWidget f;
            f.resize(300, 200);
            f.show();
            QVERIFY(QTest::qWaitForWindowExposed(&f));
            QTimer::singleShot(50, [&] { mano.chiudi(&f); });
            Attesa(400 / app().wait.scale, tipo);
            QVERIFY(f.isVisible());
            QTest::qWait(300);
            QCOMPARE(f.isVisible(), tipo == InputUtente::SoloControlliVivi);
        }
    }
};

QTEST_MAIN(TestInputReale)
#include "tst_inputreale.moc"
