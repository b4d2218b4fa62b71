// Feeds arbitrary bytes to ParseJSONValue, twice: decoded as UTF-8 (as a reply
// arrives) and taken as raw UTF-16 code units (lone surrogates, NULs and
// anything else a decoder could hand over). Every accepted text then goes
// through every walk of the tree: display texts, path lookups, compact text,
// deep copy, detaching and a second parse of the compact text. Beyond "no
// crash, no leak", it checks the round trip: the compact text of a text
// without backslashes reads back to the same compact text; and that a
// rejection always tells a reason and an offset inside the text.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/core/Exception.h"
#include "platform/json/JSONValue.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Bounded by the reader's depth limit.
void Walk(const TJSONValue& value) {
    try {
        (void)value.Value();
    } catch (const Exception&) {
        // Numbers that do not fit fail by design.
    }
    if (const auto* object = dynamic_cast<const TJSONObject*>(&value)) {
        for (const TJSONPair& pair : object->Pairs()) {
            Check(object->GetValue(pair.Name()) != nullptr);
            Walk(*pair.JsonValue());
        }
    } else if (const auto* array = dynamic_cast<const TJSONArray*>(&value)) {
        Check(array->Item(array->Count()) == nullptr);
        for (int i = 0; i < array->Count(); ++i) {
            Walk(*array->Item(i));
        }
    }
}

void Exercise(const QString& text) {
    TJSONParseError error;
    auto value = ParseJSONValue(text, &error);
    if (!value) {
        Check(error.Why != TJSONParseError::Reason::None);
        Check(error.Offset >= 0 && error.Offset <= text.size());
        return;
    }
    Check(error.Why == TJSONParseError::Reason::None);
    Walk(*value);
    const QString compact = value->ToString();

    auto copy = value->Clone();
    Check(copy->ToString() == compact);

    for (const char* path : {"rs", "rs[0]", "rs[0].idjob", "[0]", "[1].a[2]", "a.b.c"}) {
        (void)value->GetValueByPath(QString::fromLatin1(path));
    }
    auto again = ParseJSONValue(compact);
    if (!text.contains(QLatin1Char('\\'))) {
        Check(again != nullptr && again->ToString() == compact);
    }

    auto detached = DetachValueByPath(std::move(value), QStringLiteral("[0]"));
    if (detached) {
        (void)detached->ToString();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto* bytes = reinterpret_cast<const char*>(data);
    Exercise(QString::fromUtf8(bytes, static_cast<qsizetype>(size)));
    // Copied, not cast: the input need not be aligned for 16-bit units.
    QString units(static_cast<qsizetype>(size / 2), Qt::Uninitialized);
    std::memcpy(units.data(), data, (size / 2) * sizeof(char16_t));
    Exercise(units);
    return 0;
}
