// The program's message box: a rich-text body with the style's icon and buttons, custom button
// captions, a countdown that presses the default button, expandable details and a help button.
// Main thread only.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <map>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace zp {

struct MessageBoxOptions {
    QWidget* owner = nullptr;
    QString caption;
    QString text;           // plain text (line breaks, tabs) unless richText is set
    bool richText = false;  // text is already in Qt's HTML subset
    unsigned style = 0;     // classic style bits: buttons, icon, default button, help, topmost
    int countdownSeconds = 0;
    int countdownTickMs = 1000;  // the length of one counted second
    QString details;             // empty: no details part
    QString detailsCaption;      // caption of the details toggle
    std::map<int, QString> buttonCaptions;  // by button id; missing ones read in English
    std::function<void()> onHelp;
    int screenWidth = 0;  // width of the screen the box shows on; 0: the primary screen's
};

// How far a message box keeps from each side of its screen: its body wraps to stay inside.
inline constexpr int kMessageBoxScreenMargin = 40;

// The body as Qt rich text: special characters escaped, line breaks and runs of spaces kept
// (single spaces stay places to wrap), and runs of lines holding tabs laid out as a table that
// never wraps, so that tab-aligned reports line up.
QString PlainTextToHtml(const QString& text);

// The button ids of a style, left to right.
std::vector<int> ButtonsOfStyle(unsigned style);

class MessageBox : public QDialog {
    Q_OBJECT

public:
    explicit MessageBox(const MessageBoxOptions& options);
    ~MessageBox() override;

    QPushButton* Button(int id) const;
    int DefaultButton() const { return defaultButton_; }
    int SecondsLeft() const { return secondsLeft_; }
    QString BodyHtml() const;
    bool DetailsShown() const;

    void ToggleDetails();

    // Ends the box without an answer (result 0), as shutdown does with a box still open.
    void Cancel();

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Press(int id);
    void Tick();
    void ShowCountdown();
    void ShowDetailsCaption();
    void FitBodyToScreen(int chromeWidth);

    MessageBoxOptions options_;
    std::map<int, QPushButton*> buttons_;
    std::vector<int> order_;
    int defaultButton_ = 0;
    int secondsLeft_ = 0;
    QTimer* countdown_ = nullptr;
    QLabel* body_ = nullptr;
    QPushButton* detailsToggle_ = nullptr;
    QPlainTextEdit* details_ = nullptr;
    bool detailsShown_ = false;
};

// Shows the box modally and answers the pressed button's id.
int ExecMessageBox(const MessageBoxOptions& options);

}  // namespace zp
