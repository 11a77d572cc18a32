#pragma once
// The proxy settings dialog: server, port and, when the proxy asks for them, user name
// and password, with a button that tries a connection through the settings as typed
// and shows success or the exact failure.
#include "translation/Translater.h"
#include "net/ProxyParams.h"
#include "windows/shared/Background.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace kivo {

// TfmProxyParams: the proxy settings dialog. The class keeps its form name, from which the window's object names
// and translation keys come.
class TfmProxyParams : public QDialog, public TTranslateEvents {
    Q_OBJECT
public:
    explicit TfmProxyParams(const TProxyParams& params, QWidget* parent = nullptr);
    ~TfmProxyParams() override;
    // The settings as typed.
    TProxyParams Params() const;
    // The address the connection test asks for (default: the producer index of the
    // materials-database service).
    void SetTestAddress(const QString& url) { TestAddress = url; }
    void AfterTranslate(int language) override;

private:
    void TestConnection();
    void UpdateStates();

    QString TestAddress;
    QLineEdit* Server = nullptr;
    QSpinBox* Port = nullptr;
    QCheckBox* Authentication = nullptr;
    QLineEdit* Username = nullptr;
    QLineEdit* Password = nullptr;
    QLabel* ServerLabel = nullptr;
    QLabel* PortLabel = nullptr;
    QLabel* UsernameLabel = nullptr;
    QLabel* PasswordLabel = nullptr;
    QPushButton* Ok = nullptr;
    QPushButton* Cancel = nullptr;
    QPushButton* Test = nullptr;
    QLabel* TestResult = nullptr;
    TBackgroundJob Job;
};

// Loads the saved settings into `params`, shows the dialog and, on Ok, takes and saves
// its values. True when the user confirmed.
bool EditProxyParams(TProxyParams& params, QWidget* parent);

// "Proxy: server:port" of the saved settings, or "Proxy: none", for the wizards.
QString ProxyDescription();

// The address of the materials-database service (setting "MaterialsDB"/"ServiceUrl").
QString MaterialsServiceUrl();

} // namespace kivo
