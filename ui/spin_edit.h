#pragma once
#include <QWidget>

class QKeyEvent;
class QLineEdit;
class QToolButton;

// An edit for a whole number with up/down buttons. Typing is limited to the
// characters of a number and to MaxLength characters; values the program sets
// are only clamped, never cut to MaxLength.
class TSpinEdit : public QWidget {
    Q_OBJECT
  public:
    explicit TSpinEdit(QWidget* parent = nullptr);

    // When MinValue equals MaxValue there is no limit.
    int MinValue = 0;
    int MaxValue = 0;
    int Increment = 1;
    // Longest text the user may type; 0 means no limit.
    int MaxLength = 0;

    // The text read as a number and clamped. The edit clamps its text only
    // when it loses the focus, so the clamping here makes a reader that runs
    // while the user is still typing see the same number the edit will show.
    int Value() const;
    void SetValue(int value);

    void UpClick();
    void DownClick();

    QLineEdit* Edit() const { return Line; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The text as a number, or MinValue when it is not one; not clamped.
    int Raw_Value() const;
    long long Check_Value(long long value) const;
    void Step(int delta);
    bool Key_Allowed(QKeyEvent* key) const;
    void Paste();

    QLineEdit* Line;
    QToolButton* Up_Button;
    QToolButton* Down_Button;
};
