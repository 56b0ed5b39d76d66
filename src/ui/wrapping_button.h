#pragma once
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>
#include <type_traits>
#include <utility>

namespace krv::ui {

// `text` broken at its blanks into lines no wider than `width`; a word wider than that keeps a
// line of its own.
QString wrap_text(const QString& text, const QFontMetrics& metrics, int width);
// The width `text` takes on one line.
int one_line_width(const QString& text, const QFontMetrics& metrics);
// The width of the widest word of `text`: less room than that cuts a word.
int widest_word(const QString& text, const QFontMetrics& metrics);

// A push button, check box or radio button whose text breaks into lines where the widget is
// too narrow for one line, so a narrow panel never cuts it; text() stays the whole text. It
// asks for one line and accepts as little width as its widest word needs.
template <class Base>
class Wrapping : public Base {
public:
    template <class... Args>
    explicit Wrapping(Args&&... args) : Base(std::forward<Args>(args)...) {
        this->setProperty("wraps_text", true);
        QSizePolicy policy = this->sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        this->setSizePolicy(policy);
    }

    QSize minimumSizeHint() const override {
        int width = _padding() + widest_word(this->text(), this->fontMetrics());
        // A button whose height is capped (a fixed-height style) has no room for more lines.
        if (heightForWidth(width) > this->maximumHeight()) {
            width = _padding() + one_line_width(this->text(), this->fontMetrics());
        }
        return {width, heightForWidth(width)};
    }
    QSize sizeHint() const override {
        const QSize one_line = Base::sizeHint();
        return {std::max(one_line.width(), minimumSizeHint().width()), one_line.height()};
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const QFontMetrics metrics = this->fontMetrics();
        const auto lines = wrap_text(this->text(), metrics, width - _padding()).count(QLatin1Char('\n')) + 1;
        return Base::sizeHint().height() + static_cast<int>(lines - 1) * metrics.lineSpacing();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionButton option;
        this->initStyleOption(&option);
        const QRect room = this->style()->subElementRect(CONTENTS, &option, this);
        option.text = wrap_text(option.text, this->fontMetrics(), room.width());
        painter.drawControl(CONTROL, option);
    }

private:
    static constexpr bool IS_PUSH = std::is_base_of_v<QPushButton, Base>;
    static constexpr bool IS_CHECK = std::is_base_of_v<QCheckBox, Base>;
    static constexpr QStyle::SubElement CONTENTS = IS_PUSH    ? QStyle::SE_PushButtonContents
                                                   : IS_CHECK ? QStyle::SE_CheckBoxContents
                                                              : QStyle::SE_RadioButtonContents;
    static constexpr QStyle::ControlElement CONTROL = IS_PUSH    ? QStyle::CE_PushButton
                                                      : IS_CHECK ? QStyle::CE_CheckBox
                                                                 : QStyle::CE_RadioButton;

    // What the style keeps around the text: frame, padding, indicator.
    int _padding() const {
        QStyleOptionButton option;
        this->initStyleOption(&option);
        option.rect = QRect(0, 0, 1000, 100);
        return 1000 - this->style()->subElementRect(CONTENTS, &option, this).width();
    }
};

using WrappingButton = Wrapping<QPushButton>;
using WrappingCheckBox = Wrapping<QCheckBox>;
using WrappingRadioButton = Wrapping<QRadioButton>;

}  // namespace krv::ui
