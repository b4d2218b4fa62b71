#include "jobs/JobReply.h"

#include <memory>

#include "jobs/CustomJSONDataSetAdapter.h"
#include "platform/core/Exception.h"
#include "platform/json/JSONValue.h"

void LoadJobReply(TFDMemTable& table, const QString& reply, const QString& rootElement) {
    const qsizetype brace = reply.indexOf(u'{');
    const QString text = brace < 0 ? reply : reply.mid(brace);
    if (text.isEmpty()) {
        return;
    }
    std::unique_ptr<TJSONValue> jobs = ParseJSONValue(text);
    if (!jobs) {
        throw Exception(QStringLiteral("Response content is not valid JSON"));
    }
    // The array is taken out of the service's object by the same path lookup
    // the main search's response uses for its root element.
    if (jobs->IsObject()) {
        jobs = DetachValueByPath(std::move(jobs), rootElement);
    }
    if (!jobs || !jobs->IsArray()) {
        throw Exception(QStringLiteral("Invalid class typecast"));
    }
    TCustomJSONDataSetAdapter loader(nullptr);
    loader.SetDataset(&table);
    loader.UpdateDataSet(*jobs);
}
