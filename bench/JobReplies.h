// Generated job service replies for the benchmarks: {"rs":[...]} with the
// four job members as strings, messages of 40 to 160 characters with about
// one letter in ten outside ASCII, a few escapes and emoji. The same count
// always gives the same text.
#pragma once

#include <iterator>
#include <random>
#include <string>

// Builds one message as text ready to sit between JSON quotes: the escapes are already in their
// escaped form, so the caller must not escape the result again. The length counts picks, not
// bytes, since one pick may add a two-byte letter, a four-byte emoji or a six-character escape.
inline std::string RandomJobMessage(std::mt19937& random) {
    static const char* const letters[] = {"\xC3\xA7", "\xC3\xA3", "\xC3\xA9", "\xC3\xB5",
                                          "\xC3\xA1", "\xC3\xAA", "\xC3\xAD", "\xC3\xB3",
                                          "\xC3\xBA", "\xC3\xA2", "\xC3\x87", "\xC3\x89"};
    static const char plain[] = "abcdefghijklmnopqrstuvwxyz    abcdeimnorst,.0123456789ABCDEOPS";
    static const char* const escapes[] = {"\\\"", "\\n", "\\u00e7", "\\\\", "\\/"};
    static const char* const emoji[] = {"\xF0\x9F\x98\x80", "\xF0\x9F\x91\x8D", "\xE2\x9C\x85",
                                        "\xF0\x9F\x93\xB1"};
    const int length = 40 + static_cast<int>(random() % 121);
    // About one message in ten gets an escape, at a random position; -1 never equals i, so the
    // others get none. If both positions coincide, the escape wins and the emoji is dropped.
    const int escapeAt = random() % 10 == 0 ? static_cast<int>(random() % length) : -1;
    const int emojiAt = random() % 8 == 0 ? static_cast<int>(random() % length) : -1;
    std::string text;
    for (int i = 0; i < length; ++i) {
        if (i == escapeAt) {
            text += escapes[random() % std::size(escapes)];
        } else if (i == emojiAt) {
            text += emoji[random() % std::size(emoji)];
        } else if (random() % 10 == 0) {
            text += letters[random() % std::size(letters)];
        } else {
            // The - 1 keeps the array's terminating NUL out of the draw.
            text += plain[random() % (sizeof(plain) - 1)];
        }
    }
    return text;
}

inline std::string JobReplyJson(int jobs) {
    static const char* const states[] = {"E", "P", "F"};
    // The count is the seed, so a longer reply is not a shorter one with more jobs added.
    std::mt19937 random(static_cast<unsigned>(jobs));
    std::string reply = "{\"rs\":[";
    for (int i = 0; i < jobs; ++i) {
        if (i != 0) {
            reply += ',';
        }
        reply += "{\"idjob\":\"" + std::to_string(1 + i) + "\",\"telefone\":\"55119" +
                 std::to_string(10000000 + random() % 90000000) + "\",\"mensagem\":\"" +
                 RandomJobMessage(random) + "\",\"status\":\"" +
                 states[random() % std::size(states)] + "\"}";
    }
    reply += "]}";
    return reply;
}
