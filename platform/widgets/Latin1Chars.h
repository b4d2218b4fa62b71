// What a font says of each Latin-1 character: whether it lays out on its
// own in the font itself, and how far it advances. A character is asked
// about once, when a text first holds it: one question costs about as much
// as measuring a short text, and a view shows a few dozen characters, not
// all 256.
#pragma once

#include <QFontMetricsF>
#include <QString>

#include <array>
#include <bitset>

class TLatin1Chars {
  public:
    static constexpr char16_t kCount = 256;

    explicit TLatin1Chars(const QFontMetricsF& metrics) : metrics_(metrics) {}

    // Printable, in the font itself, and not the soft hyphen: controls and
    // the soft hyphen lay out in their own ways. c < kCount.
    bool Plain(char16_t c) {
        Ask(c);
        return plain_[c];
    }

    // The advance of a plain character as the layout gives it, the font's
    // letter and word spacing included; 0 for any other. c < kCount.
    qreal Advance(char16_t c) {
        Ask(c);
        return advance_[c];
    }

  private:
    void Ask(char16_t c) {
        if (asked_[c]) {
            return;
        }
        asked_[c] = true;
        const QChar ch(c);
        plain_[c] = ch.isPrint() && c != 0xAD && metrics_.inFont(ch);
        // As a text, not as a character: only a text's advance holds the
        // spacing the layout adds to every character.
        advance_[c] = plain_[c] ? metrics_.horizontalAdvance(QString(ch)) : 0;
    }

    QFontMetricsF metrics_;
    std::bitset<kCount> asked_;
    std::bitset<kCount> plain_;
    std::array<qreal, kCount> advance_{};
};
