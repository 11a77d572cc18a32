#include "windows/upgrades/PublishWindow.h"

#include "app/Varomel.h"
#include "net/SecretStore.h"
#include "upgrade/UpgradeCheck.h"
#include "net/Upload.h"
#include "windows/shared/Seams.h"
#include "windows/shared/UiText.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace kivo {

namespace {

const char* kSecretItem = "Kivo upgrade server";

QString Stamp(std::time_t t)
{
    const std::string d = FormatUpgradeDate(t);
    return Q(d.substr(0, 4) + "." + d.substr(4, 2) + "." + d.substr(6, 2) + " " + d.substr(8, 2) + ":" + d.substr(10, 2) +
             ":" + d.substr(12, 2));
}

QLineEdit* NamedEdit(const char* name, const QString& text = {})
{
    auto* e = new QLineEdit(text);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

} // namespace

TfmPrepareUpgrade::TfmPrepareUpgrade(TPrepareUpgradeSetup setup, QWidget* parent) : QDialog(parent), Setup(std::move(setup))
{
    setObjectName(QStringLiteral("fmPrepareUpgrade"));
    setWindowTitle(QStringLiteral("Prepare upgrade"));
    setAcceptDrops(true);

    // A password typed into the server address goes to the secret store, not further.
    TUploadTarget typed = SplitCredentials(Setup.FtpAddress);
    if (!typed.Password.empty()) {
        SessionPassword = typed.Password;
        if (TSecretStore* store = DesktopSecretStore())
            store->Store(kSecretItem, typed.Password);
    }
    const QString address = Q(RedactAddress(Setup.FtpAddress)).replace(QStringLiteral(":***@"), QStringLiteral("@"));

    edDestination = NamedEdit("edDestination", Q(Setup.Folder));
    edKeyFile = NamedEdit("edKeyFile", dmVaromel ? Q(dmVaromel->ReadSetting("Upgrade", "SigningKeyFile", "")) : QString());
    edKeyFile->setPlaceholderText(QStringLiteral("Ed25519 private key (PEM), kept outside the program folder"));
    ckFtp = new QCheckBox(QStringLiteral("Copy binary file to FTP:"));
    ckFtp->setObjectName(QStringLiteral("ckFtp"));
    ckFtp->setChecked(!Setup.FtpAddress.empty());
    edFtp = NamedEdit("edFtp", address);
    edFtp->setPlaceholderText(QStringLiteral("sftp://user@host/folder/ or ftps://user@host/folder/"));
    ckPlainFtp = new QCheckBox(QStringLiteral("Allow plain FTP (the password travels in clear)"));
    ckPlainFtp->setObjectName(QStringLiteral("ckPlainFtp"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Destination"), edDestination);
    form->addRow(QStringLiteral("Signing key"), edKeyFile);
    form->addRow(ckFtp, edFtp);
    form->addRow(QString(), ckPlainFtp);

    sgFiles = new QTableWidget(0, 3);
    sgFiles->setObjectName(QStringLiteral("sgFiles"));
    sgFiles->setHorizontalHeaderLabels({QStringLiteral("localFilePath"), QStringLiteral("destinationRPath"),
                                        QStringLiteral("DestinationFilename")});
    sgFiles->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (const TPublishFile& f : Setup.Files) {
        const int row = sgFiles->rowCount();
        sgFiles->insertRow(row);
        sgFiles->setItem(row, 0, new QTableWidgetItem(Q(f.LocalFilePath)));
        sgFiles->setItem(row, 1, new QTableWidgetItem(Q(f.DestinationRPath)));
        sgFiles->setItem(row, 2, new QTableWidgetItem(Q(f.DestinationFilename)));
    }

    pcTabs = new QTabWidget;
    pcTabs->setObjectName(QStringLiteral("pcTabs"));
    auto* newPage = new QWidget;
    auto* newLayout = new QFormLayout(newPage);
    for (int i = 0; i < Setup.Languages; ++i) {
        auto* note = new QPlainTextEdit;
        note->setObjectName(QStringLiteral("meNote%1").arg(i));
        note->setMaximumHeight(60);
        meNotes.push_back(note);
        newLayout->addRow(QStringLiteral("Information of update for langage n°%1").arg(i), note);
    }
    ckBeta = new QCheckBox(QStringLiteral("Beta upgrade"));
    ckBeta->setObjectName(QStringLiteral("ckBeta"));
    seMinBuild = new QSpinBox;
    seMinBuild->setObjectName(QStringLiteral("seMinBuild"));
    seMinBuild->setRange(0, 65535);
    newLayout->addRow(QString(), ckBeta);
    newLayout->addRow(QStringLiteral("Minimum build for update to this one (0 if none)"), seMinBuild);
    pcTabs->addTab(newPage, QStringLiteral("New upgrade"));

    auto* listPage = new QWidget;
    auto* listLayout = new QVBoxLayout(listPage);
    sgUpgrades = new QTableWidget(0, 4);
    sgUpgrades->setObjectName(QStringLiteral("sgUpgrades"));
    sgUpgrades->setHorizontalHeaderLabels({QStringLiteral("version"), QStringLiteral("Build"),
                                           QStringLiteral("Last file date"), QStringLiteral("Date of creation")});
    sgUpgrades->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgUpgrades->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listLayout->addWidget(sgUpgrades, 1);
    auto* notes = new QHBoxLayout;
    for (int i = 0; i < Setup.Languages; ++i) {
        auto* note = new QPlainTextEdit;
        note->setObjectName(QStringLiteral("meUpgradeNote%1").arg(i));
        note->setMaximumHeight(60);
        meUpgradeNotes.push_back(note);
        notes->addWidget(note);
    }
    listLayout->addLayout(notes);
    auto* apply = new QPushButton(QStringLiteral("Apply"));
    apply->setObjectName(QStringLiteral("btApply"));
    auto* remove = new QPushButton(QStringLiteral("Delete"));
    remove->setObjectName(QStringLiteral("btDelete"));
    auto* listButtons = new QHBoxLayout;
    listButtons->addStretch(1);
    listButtons->addWidget(apply);
    listButtons->addWidget(remove);
    listLayout->addLayout(listButtons);
    pcTabs->addTab(listPage, QStringLiteral("Upgrades"));
    connect(apply, &QPushButton::clicked, this, &TfmPrepareUpgrade::ApplyNotes);
    connect(remove, &QPushButton::clicked, this, [this] { DeleteUpgrade(sgUpgrades->currentRow()); });
    connect(sgUpgrades, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row < 0)
            return;
        TUpgradesXML list(S(edDestination->text()) + "/" + UpgradeListName(Setup.ProductName));
        const std::vector<std::string> infos = list.GetInfos(row);
        for (std::size_t i = 0; i < meUpgradeNotes.size(); ++i)
            meUpgradeNotes[i]->setPlainText(i < infos.size() ? Q(infos[i]) : QString());
    });

    meLog = new QPlainTextEdit;
    meLog->setObjectName(QStringLiteral("meLog"));
    meLog->setReadOnly(true);
    pcTabs->addTab(meLog, QStringLiteral("Info"));

    auto* create = new QPushButton(QStringLiteral("Create it"));
    create->setObjectName(QStringLiteral("btCreate"));
    auto* explorer = new QPushButton(QStringLiteral("Open Explorer"));
    explorer->setObjectName(QStringLiteral("btExplorer"));
    auto* close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("btClose"));
    connect(create, &QPushButton::clicked, this, [this] { CreateIt(); });
    connect(explorer, &QPushButton::clicked, this, [this] {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(Q(Setup.ProgramFolder))))
            ShowError(this, QStringLiteral("Unable to start %1.").arg(Q(Setup.ProgramFolder)));
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(explorer);
    buttons->addStretch(1);
    buttons->addWidget(create);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(sgFiles, 1);
    layout->addWidget(pcTabs, 1);
    layout->addLayout(buttons);
    resize(900, 700);
    RefreshList();
    if (!typed.Password.empty())
        Log(QStringLiteral("The server address of dev.ini holds a password: it is used from the desktop's secret "
                           "service (or for this session) from now on; remove it from dev.ini."));
}

void TfmPrepareUpgrade::AddFile(const QString& path)
{
    for (int row = 0; row < sgFiles->rowCount(); ++row)
        if (sgFiles->item(row, 0)->text() == path)
            return;
    const int row = sgFiles->rowCount();
    sgFiles->insertRow(row);
    sgFiles->setItem(row, 0, new QTableWidgetItem(path));
    sgFiles->setItem(row, 1, new QTableWidgetItem(QString()));
    sgFiles->setItem(row, 2, new QTableWidgetItem(QFileInfo(path).fileName()));
}

void TfmPrepareUpgrade::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TfmPrepareUpgrade::dropEvent(QDropEvent* event)
{
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            AddFile(url.toLocalFile());
}

std::vector<TPublishFile> TfmPrepareUpgrade::TableFiles() const
{
    std::vector<TPublishFile> files;
    for (int row = 0; row < sgFiles->rowCount(); ++row) {
        auto text = [&](int column) { return sgFiles->item(row, column) ? S(sgFiles->item(row, column)->text()) : std::string(); };
        files.push_back({text(0), text(1), text(2)});
    }
    return files;
}

void TfmPrepareUpgrade::Log(const QString& line)
{
    meLog->appendPlainText(Stamp(std::time(nullptr)) + QLatin1Char(' ') + line);
}

QStringList TfmPrepareUpgrade::LogLines() const
{
    return meLog->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TfmPrepareUpgrade::RefreshList()
{
    TUpgradesXML list(S(edDestination->text()) + "/" + UpgradeListName(Setup.ProductName));
    sgUpgrades->setRowCount(list.Count());
    for (int i = 0; i < list.Count(); ++i) {
        const TUpgradeInfo u = list.ReadUpgrade(i);
        auto* version = new QTableWidgetItem(QStringLiteral("%1.%2").arg(u.V1).arg(u.V2));
        version->setCheckState(u.Beta ? Qt::Unchecked : Qt::Checked);
        sgUpgrades->setItem(i, 0, version);
        sgUpgrades->setItem(i, 1, new QTableWidgetItem(QString::number(u.Bld)));
        sgUpgrades->setItem(i, 2, new QTableWidgetItem(Stamp(u.LastWrite)));
        sgUpgrades->setItem(i, 3, new QTableWidgetItem(Stamp(u.Date)));
    }
}

void TfmPrepareUpgrade::ApplyNotes()
{
    const int row = sgUpgrades->currentRow();
    if (row < 0)
        return;
    const std::string path = S(edDestination->text()) + "/" + UpgradeListName(Setup.ProductName);
    TUpgradesXML list(path);
    std::vector<std::string> infos;
    for (QPlainTextEdit* note : meUpgradeNotes)
        infos.push_back(S(note->toPlainText()));
    list.SetInfos(row, infos);
    if (!list.SaveToFile(path))
        ShowError(this, QStringLiteral("Cannot write %1").arg(Q(path)));
}

std::string TfmPrepareUpgrade::Password()
{
    if (!SessionPassword.empty())
        return SessionPassword;
    if (TSecretStore* store = DesktopSecretStore())
        if (auto kept = store->Lookup(kSecretItem))
            return SessionPassword = *kept;
    if (MessageAnswererSet())
        return {};
    bool ok = false;
    const QString typed = QInputDialog::getText(this, windowTitle(), QStringLiteral("Password of %1").arg(edFtp->text()),
                                                QLineEdit::Password, QString(), &ok);
    if (ok && !typed.isEmpty()) {
        SessionPassword = S(typed);
        if (TSecretStore* store = DesktopSecretStore())
            store->Store(kSecretItem, SessionPassword);
    }
    return SessionPassword;
}

bool TfmPrepareUpgrade::Upload(const std::string& file)
{
    TUploadTarget target = SplitCredentials(S(edFtp->text()));
    const std::string name = std::filesystem::path(file).filename().string();
    if (IsPlainTransfer(target.Address)) {
        if (!ckPlainFtp->isChecked()) {
            const QString text = QStringLiteral("FTP failed for %1: plain FTP sends the password in clear; use sftp:// or "
                                                "ftps://, or tick \"%2\".").arg(Q(name), ckPlainFtp->text());
            Log(text);
            ShowError(this, text);
            return false;
        }
        if (!AskYesNo(this, QStringLiteral("Plain FTP sends the password and the package in clear. Copy anyway?")))
            return false;
        target.AllowPlainFtp = true;
    }
    if (target.Password.empty())
        target.Password = Password();
    Log(QStringLiteral("FTP transfer start"));
    TUploadResult r = UploadFile(target, file, [this](std::uint64_t done, std::uint64_t total) {
        if (done == total && total > 0)
            Log(QStringLiteral("FTP transfer %1").arg(total));
    });
    if (!r.Ok) {
        Log(QStringLiteral("FTP failed for %1").arg(Q(name)));
        Log(QStringLiteral("error : %1").arg(Q(r.Message)));
        ShowError(this, Q(r.Message));
        return false;
    }
    Log(QStringLiteral("FTP Done"));
    return true;
}

bool TfmPrepareUpgrade::CreateIt()
{
    TPublishRequest r;
    r.Folder = S(edDestination->text());
    r.ProductName = Setup.ProductName;
    r.Major = Setup.Major;
    r.Minor = Setup.Minor;
    r.Build = Setup.Build;
    r.MinBuild = seMinBuild->value();
    r.Beta = ckBeta->isChecked();
    for (QPlainTextEdit* note : meNotes)
        r.Notes.push_back(S(note->toPlainText()));
    r.Files = TableFiles();
    try {
        std::ifstream key(S(edKeyFile->text()), std::ios::binary);
        if (!key)
            throw std::runtime_error("no signing key: choose the private key file (" + S(edKeyFile->text()) + ")");
        std::ostringstream pem;
        pem << key.rdbuf();
        r.PrivateKeyPem = pem.str();
        if (dmVaromel)
            dmVaromel->WriteSetting(TDataLocation::UserData, "Upgrade", "SigningKeyFile", S(edKeyFile->text()));
        // The package is written on a worker thread; its log lines reach the window
        // through its event loop, which keeps running meanwhile.
        TPublishResult done;
        std::string error;
        QEventLoop loop;
        setEnabled(false);
        std::thread worker([&] {
            try {
                done = PublishUpgrade(r, [this](const std::string& line) {
                    QMetaObject::invokeMethod(this, [this, text = Q(line)] { Log(text); }, Qt::QueuedConnection);
                });
            } catch (const std::exception& e) {
                error = e.what();
            }
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        worker.join();
        QCoreApplication::sendPostedEvents(this);
        setEnabled(true);
        if (!error.empty())
            throw std::runtime_error(error);
        Package = Q(done.PackagePath);
        Log(QStringLiteral("compress process done: %1").arg(Package));
    } catch (const std::exception& e) {
        Log(QStringLiteral("update failed: %1").arg(Q(e.what())));
        ShowError(this, Q(e.what()));
        RefreshList();
        return false;
    }
    RefreshList();
    if (ckFtp->isChecked() && !edFtp->text().isEmpty())
        return Upload(S(Package)) && Upload(S(Package) + ".sig");
    return true;
}

void TfmPrepareUpgrade::DeleteUpgrade(int row)
{
    const std::string path = S(edDestination->text()) + "/" + UpgradeListName(Setup.ProductName);
    TUpgradesXML list(path);
    if (row < 0 || row >= list.Count())
        return;
    const std::string name = list.ReadUpgrade(row).Name;
    if (!AskYesNo(this, QStringLiteral("would you like to delete upgrade\n%1").arg(Q(name))))
        return;
    if (ckFtp->isChecked() && !edFtp->text().isEmpty()) {
        TUploadTarget target = SplitCredentials(S(edFtp->text()));
        target.AllowPlainFtp = ckPlainFtp->isChecked();
        if (target.Password.empty())
            target.Password = Password();
        for (const std::string& file : {name, name + ".sig"}) {
            TUploadResult r = DeleteRemoteFile(target, file);
            if (!r.Ok) {
                Log(QStringLiteral("FTP failed for %1").arg(Q(file)));
                Log(QStringLiteral("error : %1").arg(Q(r.Message)));
            }
        }
    }
    list.DeleteUpgrade(S(edDestination->text()), row);
    list.SaveToFile(path);
    RefreshList();
}

} // namespace kivo
