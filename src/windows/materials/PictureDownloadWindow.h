#pragma once
// The bulk download of catalogue pictures: an overall bar, the address being fetched
// and a bar for its bytes; the close button stops after the current picture. After the
// last picture the window closes by itself after a ten-second countdown.
#include "translation/Translater.h"
#include "net/PictureDownloads.h"
#include "windows/shared/Background.h"

#include <QDialog>

#include <atomic>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace kivo {

// TfmLoadImages: the bulk download of catalogue pictures. The class keeps its form name, from which the window's object names
// and translation keys come.
class TfmLoadImages : public QDialog, public TTranslateEvents {
    Q_OBJECT
public:
    TfmLoadImages(std::vector<TPictureJob> jobs, QString folder, QWidget* parent = nullptr);
    ~TfmLoadImages() override;
    // True while pictures are being fetched.
    bool Busy() const { return Running; }
    // The outcome of each picture tried, once finished.
    const std::vector<THttpResult>& Results() const { return Outcomes; }
    void AfterTranslate(int language) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void StartDownloads();
    void Finished(std::vector<THttpResult> results);
    void CloseClicked();
    void Tick();

    std::vector<TPictureJob> Jobs;
    QString Folder;
    std::vector<THttpResult> Outcomes;
    bool Running = false;
    bool Started = false;
    std::atomic<bool> Stop{false};     // the user asked to stop: after the current picture
    std::atomic<bool> Closing{false};  // the window goes away: the current transfer too
    int Countdown = 10;
    QString CloseCaption;
    QProgressBar* Overall = nullptr;
    QProgressBar* Current = nullptr;
    QLabel* CurrentFile = nullptr;
    QPushButton* Close = nullptr;
    QTimer* Timer = nullptr;
    TBackgroundJob Job;
};

// Creates the folder (an error message when that fails, and nothing is fetched) and
// fetches the pictures in the modal window.
void LoadImages(QWidget* parent, const std::vector<TPictureJob>& jobs, const QString& folder);

} // namespace kivo
