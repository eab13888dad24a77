#pragma once
// A control colour, without the GUI library: red, green, blue, or "default" (the view's
// own colour). The window converts it to QColor.
#include <QMetaType>
#include <QString>
#include <QtGlobal>

namespace ui {

class Color {
public:
    constexpr Color() = default;
    static constexpr Color rgb(int red, int green, int blue)
    {
        return Color(quint32((red & 0xFF) << 16 | (green & 0xFF) << 8 | (blue & 0xFF)));
    }
    // 0xRRGGBB as written in web colours ("FF8080" light red).
    static constexpr Color fromRgb(quint32 rrggbb) { return Color(rrggbb & 0xFFFFFF); }
    // 0xBBGGRR, the Windows colour value order (0x8080FF is light red).
    static constexpr Color fromBgr(quint32 bbggrr)
    {
        return rgb(int(bbggrr & 0xFF), int(bbggrr >> 8 & 0xFF), int(bbggrr >> 16 & 0xFF));
    }

    constexpr bool isValid() const { return valid_; }
    constexpr int red() const { return int(rgb_ >> 16 & 0xFF); }
    constexpr int green() const { return int(rgb_ >> 8 & 0xFF); }
    constexpr int blue() const { return int(rgb_ & 0xFF); }
    constexpr quint32 toRgb() const { return rgb_; }
    // "#rrggbb", or empty for the default colour.
    QString name() const
    {
        return valid_ ? QStringLiteral("#%1").arg(rgb_, 6, 16, QLatin1Char('0')) : QString();
    }

    constexpr bool operator==(const Color &other) const
    {
        return valid_ == other.valid_ && (!valid_ || rgb_ == other.rgb_);
    }
    constexpr bool operator!=(const Color &other) const { return !(*this == other); }

private:
    constexpr explicit Color(quint32 rrggbb) : rgb_(rrggbb), valid_(true) {}
    quint32 rgb_ = 0;
    bool valid_ = false;
};

namespace colors {
inline constexpr Color Default{};
inline constexpr Color Black = Color::rgb(0, 0, 0);
inline constexpr Color White = Color::rgb(255, 255, 255);
inline constexpr Color Red = Color::rgb(255, 0, 0);
inline constexpr Color Green = Color::rgb(0, 128, 0);
inline constexpr Color Lime = Color::rgb(0, 255, 0);
inline constexpr Color Yellow = Color::rgb(255, 255, 0);
inline constexpr Color Grey = Color::rgb(128, 128, 128);
} // namespace colors

} // namespace ui

Q_DECLARE_METATYPE(ui::Color)
