// Differential: a reply's bytes read straight as UTF-8 (ParseJSONUtf8) must
// give exactly the tree, or the rejection, that reading the text decoded
// from them gives (ParseJSONValue of DecodeUtf8): same kinds, same member
// names in the same order, same characters down to each code unit; or the
// same reason for the rejection, at the same offset of the decoded text.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/json/JSONValue.h"
#include "platform/text/Charset.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Bounded by the reader's depth limit.
void CheckSame(const TJSONValue& a, const TJSONValue& b) {
    Check(a.Kind() == b.Kind());
    Check(a.Characters() == b.Characters());
    if (a.IsObject()) {
        const auto& x = static_cast<const TJSONObject&>(a);
        const auto& y = static_cast<const TJSONObject&>(b);
        Check(x.Count() == y.Count());
        for (int i = 0; i < x.Count(); ++i) {
            Check(x.Pair(i)->Name() == y.Pair(i)->Name());
            CheckSame(*x.Pair(i)->JsonValue(), *y.Pair(i)->JsonValue());
        }
    } else if (a.IsArray()) {
        const auto& x = static_cast<const TJSONArray&>(a);
        const auto& y = static_cast<const TJSONArray&>(b);
        Check(x.Count() == y.Count());
        for (int i = 0; i < x.Count(); ++i) {
            CheckSame(*x.Item(i), *y.Item(i));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(data, static_cast<qsizetype>(size));
    TJSONParseError bytesError;
    TJSONParseError textError;
    const auto fromBytes = ParseJSONUtf8(bytes, &bytesError);
    const QString text = DecodeUtf8(bytes);
    const auto fromText = ParseJSONValue(text, &textError);
    Check((fromBytes == nullptr) == (fromText == nullptr));
    Check(bytesError.Why == textError.Why);
    Check(bytesError.Offset == textError.Offset);
    if (fromBytes) {
        CheckSame(*fromBytes, *fromText);
        Check(textError.Why == TJSONParseError::Reason::None);
    } else {
        Check(textError.Why != TJSONParseError::Reason::None);
        Check(textError.Offset >= 0 && textError.Offset <= text.size());
    }
    return 0;
}
