#pragma once
// The about window, also the splash window of the loading sequence: the logo, the
// product name and version, the credit line and a progress line.
#include <QDialog>

class QLabel;

namespace kivo {

// TfmAbout: the about and splash window. The class keeps its form name, from which the window's object names
// and translation keys come.
class TfmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfmAbout(QWidget* parent = nullptr);
    // Puts the texts into the current language (each time the window is shown).
    void Retranslate();
    void SetProgress(const QString& text);
    QString Progress() const;

private:
    QLabel* Product;
    QLabel* Credit;
    QLabel* ProgressLine;
};

// The splash: shown without modality during the loading sequence; progress texts
// reach it only while it exists. The About command shows the same window modally.
void ShowSplash(QWidget* parent, bool modal);
void SplashProgress(const QString& text);
void CloseSplash();
// The splash window while it is shown (tests), else null.
TfmAbout* SplashWindow();

// The logo picture (120 by 29 pixels at the screen's scale).
QPixmap LogoPixmap(qreal devicePixelRatio = 1.0);

} // namespace kivo
