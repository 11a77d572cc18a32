#include "windows/options/ProxySettings.h"

#include "app/Varomel.h"
#include "materials/MatDBUpdate.h"
#include "net/HttpClient.h"
#include "windows/shared/UiText.h"
#include "windows/shared/WindowTranslation.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kivo {

QString ProxyDescription()
{
    TProxyParams params;
    LoadProxyParams(params);
    THttpProxySettings settings;
    const std::string description = ApplyProxyParams(settings, params);
    return DictText("MatDBProxy", "Proxy:") + QLatin1Char(' ') +
           (description.empty() ? DictText("MatDBNoProxy", "aucun") : Q(description));
}

QString MaterialsServiceUrl()
{
    const std::string def = kDefaultMaterialsServiceUrl;
    return Q(dmVaromel != nullptr ? dmVaromel->ReadSetting("MaterialsDB", "ServiceUrl", def) : def);
}

TfmProxyParams::TfmProxyParams(const TProxyParams& params, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmProxyParams"));
    setWindowTitle(QStringLiteral("Paramètres du Proxy"));
    TestAddress = Q(ProducerIndexUrl(S(MaterialsServiceUrl())));
    auto* form = new QFormLayout;
    Server = new QLineEdit(Q(params.Server), this);
    Server->setObjectName(QStringLiteral("edServer"));
    Port = new QSpinBox(this);
    Port->setObjectName(QStringLiteral("sePort"));
    Port->setRange(0, 65535);
    Port->setValue(params.Port);
    Authentication = new QCheckBox(QStringLiteral("Paramètres d'autorisation"), this);
    Authentication->setObjectName(QStringLiteral("cbAuthentication"));
    Authentication->setChecked(params.BasicAuthentication);
    Username = new QLineEdit(Q(params.Username), this);
    Username->setObjectName(QStringLiteral("edUsername"));
    Password = new QLineEdit(Q(params.Password), this);
    Password->setObjectName(QStringLiteral("edPassword"));
    Password->setEchoMode(QLineEdit::Password);
    ServerLabel = new QLabel(QStringLiteral("Nom du serveur"), this);
    PortLabel = new QLabel(QStringLiteral("Port du serveur"), this);
    UsernameLabel = new QLabel(QStringLiteral("Identifiant"), this);
    PasswordLabel = new QLabel(QStringLiteral("Mot de passe"), this);
    form->addRow(ServerLabel, Server);
    form->addRow(PortLabel, Port);
    form->addRow(Authentication);
    form->addRow(UsernameLabel, Username);
    form->addRow(PasswordLabel, Password);

    Test = new QPushButton(QStringLiteral("Tester la connexion"), this);
    Test->setObjectName(QStringLiteral("bb__TestConnection"));
    TestResult = new QLabel(this);
    TestResult->setObjectName(QStringLiteral("laTestResult"));
    TestResult->setWordWrap(true);
    TestResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Ok = new QPushButton(QStringLiteral("&Ok"), this);
    Ok->setObjectName(QStringLiteral("bb__Ok"));
    Ok->setDefault(true);
    Cancel = new QPushButton(QStringLiteral("&Annuler"), this);
    Cancel->setObjectName(QStringLiteral("bb__Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Test);
    buttons->addStretch();
    buttons->addWidget(Ok);
    buttons->addWidget(Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(TestResult);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    connect(Authentication, &QCheckBox::toggled, this, &TfmProxyParams::UpdateStates);
    connect(Ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Test, &QPushButton::clicked, this, &TfmProxyParams::TestConnection);
    UpdateStates();
    TranslateForm(this);
}

TfmProxyParams::~TfmProxyParams() { Job.Join(); }

void TfmProxyParams::AfterTranslate(int)
{
    setWindowTitle(DictText("fmProxyParams_caption", "Paramètres du Proxy"));
    Cancel->setText(DictText("Cancel", "&Annuler"));
    Ok->setText(DictText("Ok", "&Ok"));
    Authentication->setText(DictText("ProxyAuthentification", "Paramètres d'autorisation"));
    ServerLabel->setText(DictText("ProxyServername", "Nom du serveur"));
    PortLabel->setText(DictText("ProxyPort", "Port du serveur"));
    UsernameLabel->setText(DictText("Username", "Identifiant"));
    PasswordLabel->setText(DictText("Password", "Mot de passe"));
    Test->setText(DictText("ProxyTestConnection", "Tester la connexion"));
}

TProxyParams TfmProxyParams::Params() const
{
    TProxyParams p;
    p.Server = S(Server->text().trimmed());
    p.Port = Port->value();
    p.BasicAuthentication = Authentication->isChecked();
    p.Username = S(Username->text());
    p.Password = S(Password->text());
    return p;
}

void TfmProxyParams::UpdateStates()
{
    // The fields keep their contents while disabled, and are saved with them.
    const bool on = Authentication->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(Username), static_cast<QWidget*>(Password),
                       static_cast<QWidget*>(UsernameLabel), static_cast<QWidget*>(PasswordLabel)})
        w->setEnabled(on);
}

void TfmProxyParams::TestConnection()
{
    Test->setEnabled(false);
    TestResult->setText(DictText("ProxyTestRunning", "Connexion en cours..."));
    const TProxyParams params = Params();
    const std::string url = S(TestAddress);
    Job.Start([this, params, url] {
        THttpClient client;
        client.Proxy = params;
        THttpOptions o;
        o.ConnectTimeoutSeconds = 15;
        o.TotalTimeoutSeconds = 30;
        o.MaxBytes = 8u << 20;
        const THttpResult r = client.GetText(url, o);
        PostToUi(this, [this, r, url] {
            Test->setEnabled(true);
            if (r.Ok())
                TestResult->setText(DictText("ProxyTestOk", "La connexion fonctionne.") + QLatin1Char(' ') + Q(url));
            else
                TestResult->setText(DictText("ProxyTestFailed", "La connexion a échoué:") + QLatin1Char(' ') + Q(url) +
                                    QStringLiteral(": ") + Q(r.Error));
        });
    });
}

bool EditProxyParams(TProxyParams& params, QWidget* parent)
{
    LoadProxyParams(params);
    TfmProxyParams dialog(params, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    params = dialog.Params();
    SaveProxyParams(params);
    return true;
}

} // namespace kivo
