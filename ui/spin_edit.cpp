/*
 * Joins a line edit and two arrow buttons into one whole-number field whose text is the only store
 * of the value. Key presses pass through eventFilter, which turns Up and Down into steps, sends
 * pasting to Paste and asks Key_Allowed about the rest. Raw_Value parses the text and Check_Value
 * clamps the result. A number may lie out of range while it is being typed; it is pulled back when
 * the focus leaves.
 */
#include "ui/spin_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <optional>

namespace {

// A decimal integer with an optional sign and nothing else around it.
std::optional<int> Read_Int(const QString& text) {
    int i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Empty text or a lone sign has no digits to read.
    if (i == text.size()) return std::nullopt;
    long long value = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        // Allows one past INT_MAX so that INT_MIN can be read: 2147483648 passes here, and the
        // range check below accepts it only after a minus sign. Testing at each digit also keeps
        // value from overflowing on long text.
        if (value > static_cast<long long>(INT_MAX) + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value < INT_MIN || value > INT_MAX) return std::nullopt;
    return static_cast<int>(value);
}

// Pressed alone, these keys bring no number character, so Key_Allowed would refuse them with a
// beep if it did not ask here first.
bool Is_Modifier(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

} // namespace

TSpinEdit::TSpinEdit(QWidget* parent)
    : QWidget(parent), Line(new QLineEdit(this)), Up_Button(new QToolButton(this)),
      Down_Button(new QToolButton(this)) {
    Line->setObjectName("Edit");
    // Drops would bypass the typing rules.
    Line->setAcceptDrops(false);
    Line->installEventFilter(this);

    const int half = std::max(Line->sizeHint().height() / 2, 8);
    Up_Button->setObjectName("Up");
    Up_Button->setArrowType(Qt::UpArrow);
    Down_Button->setObjectName("Down");
    Down_Button->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {Up_Button, Down_Button}) {
        b->setFocusPolicy(Qt::NoFocus);
        // A held button keeps emitting clicked, and so keeps stepping.
        b->setAutoRepeat(true);
        b->setFixedSize(16, half);
    }
    connect(Up_Button, &QToolButton::clicked, this, [this] {
        Line->setFocus(Qt::MouseFocusReason);
        UpClick();
    });
    connect(Down_Button, &QToolButton::clicked, this, [this] {
        Line->setFocus(Qt::MouseFocusReason);
        DownClick();
    });

    auto* buttons = new QVBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    buttons->addWidget(Up_Button);
    buttons->addWidget(Down_Button);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(Line);
    row->addLayout(buttons);

    // Focus given to this widget, by a label's buddy or the tab order, lands in Line.
    setFocusProxy(Line);
    setFocusPolicy(Line->focusPolicy());
}

// Equal limits switch the first clamp off; otherwise MinValue must not exceed MaxValue. The second
// clamp makes the cast to int in Value lossless.
long long TSpinEdit::Check_Value(long long value) const {
    if (MaxValue != MinValue) value = std::clamp<long long>(value, MinValue, MaxValue);
    return std::clamp<long long>(value, INT_MIN, INT_MAX);
}

int TSpinEdit::Raw_Value() const {
    return Read_Int(Line->text()).value_or(MinValue);
}

int TSpinEdit::Value() const {
    return static_cast<int>(Check_Value(Raw_Value()));
}

void TSpinEdit::SetValue(int value) {
    Line->setText(QString::number(Check_Value(value)));
}

void TSpinEdit::Step(int delta) {
    // Adds in long long, so stepping up from INT_MAX clamps instead of overflowing. The step
    // starts from the unclamped text: with limits 0 to 100 and 250 typed, a step of -5 gives 245,
    // shown as 100.
    Line->setText(QString::number(Check_Value(static_cast<long long>(Raw_Value()) + delta)));
}

void TSpinEdit::UpClick() {
    Step(Increment);
}

void TSpinEdit::DownClick() {
    Step(-Increment);
}

void TSpinEdit::Paste() {
    QString clip = QApplication::clipboard()->text();
    // Only the first line, as a one-line edit would take it.
    for (qsizetype i = 0; i < clip.size(); ++i) {
        if (clip[i] == u'\r' || clip[i] == u'\n') {
            clip.truncate(i);
            break;
        }
    }
    if (MaxLength > 0) {
        // The selection is about to be replaced, so it does not count. With MaxLength 4 and "23"
        // selected in "1234", room is 4 - (4 - 2) = 2, and "567" is cut to "56".
        const qsizetype room = MaxLength - (Line->text().size() - Line->selectedText().size());
        if (room < clip.size()) {
            QApplication::beep();
            // SetValue ignores MaxLength, so the text can already be too long and room negative.
            clip.truncate(std::max<qsizetype>(room, 0));
        }
    }
    // insert replaces the selection, so inserting an empty clip would delete it.
    if (!clip.isEmpty()) Line->insert(clip);
}

bool TSpinEdit::Key_Allowed(QKeyEvent* key) const {
    if (Is_Modifier(key->key())) return true;
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) return true;
    if (key->matches(QKeySequence::SelectAll) || key->matches(QKeySequence::Copy) ||
        key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Undo))
        return true;

    const Qt::KeyboardModifiers mods = key->modifiers() & ~(Qt::KeypadModifier);
    const bool plain = !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    switch (key->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        // Shift and Ctrl select and move by words.
        return !(mods & (Qt::AltModifier | Qt::MetaModifier));
    default:
        break;
    }

    const QString text = key->text();
    if (!plain || text.size() != 1) return false;
    const QChar c = text[0];
    // Judges the character, not its place: "1-2" can be typed, but Read_Int finds no number in it
    // and Raw_Value gives MinValue.
    const bool number_char = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' ||
                             QString(c) == QLocale().decimalPoint();
    if (!number_char) return false;
    if (MaxLength > 0 && Line->text().size() - Line->selectedText().size() + 1 > MaxLength)
        return false;
    return true;
}

bool TSpinEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched != Line) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            key->key() == Qt::Key_Up ? UpClick() : DownClick();
            return true;
        }
        // Comes before Key_Allowed, which has no case for the paste shortcut and would refuse it.
        if (key->matches(QKeySequence::Paste)) {
            Paste();
            return true;
        }
        if (!Key_Allowed(key)) {
            QApplication::beep();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        // Losing the window's activation is not leaving the edit.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            const int raw = Raw_Value();
            // Rewrites the text only for a number out of range: with limits 1 to 100, "250"
            // becomes "100" while "007" stays as typed.
            if (Check_Value(raw) != raw) SetValue(raw);
        }
    }
    return false;
}
