/*
 * A password form that enables technician mode. chiediTecnico loads the form, tags it with the
 * technician mode, shows it modally and then reads the app's tecnicoAbilitato flag. formLoad
 * resets that flag to 0, and only cmdOk_Click sets it to 1, when the tag matches and the text
 * equals the fixed password. Enter in a non-empty box runs the same confirmation; cancelling and
 * every failure leave the flag at 0.
 */
#include "core/ui/frmPswd.h"

#include "core/AppState.h"
#include "core/Wait.h"
#include "core/ui/KeyPressFilter.h"
#include "core/ui/Ui.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kPassword = QStringLiteral("BORDASK");
const QString kModoTecnico = QStringLiteral("TCN");
} // namespace

frmPswd::frmPswd(QWidget* parent) : FormBase(parent)
{
    setObjectName(QStringLiteral("frmPswd"));
    setWindowTitle(QStringLiteral("Accesso Area/Funzione Protetta"));
    auto* outer = new QVBoxLayout(this);
    Frame1 = named(new QFrame(this), QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::StyledPanel);
    Frame1->setAutoFillBackground(true);
    outer->addWidget(Frame1);
    auto* lay = new QVBoxLayout(Frame1);
    lblCodice = named(new QLabel(QStringLiteral("DIGITA LA PASSWORD"), Frame1), QStringLiteral("lblCodice"));
    lblCodice->setAlignment(Qt::AlignCenter);
    lay->addWidget(lblCodice);
    TxtCodice = named(new QLineEdit(Frame1), QStringLiteral("TxtCodice"), QStringLiteral("DIGITA LA PASSWORD"));
    TxtCodice->setEchoMode(QLineEdit::Password);
    // The box takes at most 10 characters.
    TxtCodice->setMaxLength(10);
    lblCodice->setBuddy(TxtCodice);
    lay->addWidget(TxtCodice);
    auto* buttons = new QHBoxLayout();
    cmdOk = named(new QPushButton(QStringLiteral("&Conferma"), Frame1), QStringLiteral("cmdOk"));
    cmdEsci = named(new QPushButton(QStringLiteral("&Annulla"), Frame1), QStringLiteral("cmdEsci"));
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdEsci);
    lay->addLayout(buttons);
    connect(cmdOk, &QPushButton::clicked, this, &frmPswd::cmdOk_Click);
    connect(cmdEsci, &QPushButton::clicked, this, &frmPswd::cmdEsci_Click);
    // Enter confirms a non-empty box; the key itself goes on unchanged.
    KeyPressFilter::install(TxtCodice, [this](int key) {
        if (key == 13 && !TxtCodice->text().isEmpty())
            cmdOk_Click();
        return key;
    });
    resize(360, 170);
}

void frmPswd::formLoad()
{
    AssegnaImmaginiPulsanti(this);
    setBackground(Frame1, app().coloreSfondo);
    setBackground(lblCodice, app().coloreSfondo);
    app().tecnicoAbilitato = 0;
    // A 650 ms wait with user input held back, run after the flag is reset.
    Attesa(650, InputUtente::Trattenuto);
}

void frmPswd::formActivate()
{
    setBackground(this, app().coloreSfondo);
}

void frmPswd::cmdOk_Click()
{
    // Without the tag, the flag is never set, even when the password is right.
    if (tag() == kModoTecnico) {
        if (TxtCodice->text() == kPassword) {
            app().tecnicoAbilitato = 1;
            // The tag is cleared, so the form accepts no further confirmation before it unloads.
            setTag(QString());
            unload();
            return;
        }
    }
    // A wrong password, or a window not opened for the technician: never accepted.
    app().tecnicoAbilitato = 0;
    // Msg::box runs a modal loop during which this form can be closed and deleted; the guarded
    // pointer detects that case.
    QPointer<frmPswd> self(this);
    Msg::box(QStringLiteral("PASSWORD ERRATA RIPROVARE"), QMessageBox::Ok, QMessageBox::Warning, QMessageBox::NoButton,
             QStringLiteral("ATTENZIONE"));
    if (!self)
        return; // closed while the message waited
    TxtCodice->clear();
    TxtCodice->setFocus();
}

void frmPswd::cmdEsci_Click()
{
    app().tecnicoAbilitato = 0;
    unload();
}

bool frmPswd::chiediTecnico()
{
    // carica may give no form, and then access is refused.
    QPointer<frmPswd> f = Forms::carica<frmPswd>();
    if (!f)
        return false;
    f->setTag(kModoTecnico);
    f->showModal();
    // Read after showModal returns, that is, after the form has closed.
    return app().tecnicoAbilitato == 1;
}
