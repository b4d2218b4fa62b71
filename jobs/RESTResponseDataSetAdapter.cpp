/*
 * Turns a REST response's announcements into table loads. A new reply first drops the old copy,
 * then either empties the table or clones the reply's JSON value and hands the clone to the base
 * class's loader. Depth and DefaultFieldName supply the nesting limit and the name for a plain
 * value.
 */
#include "jobs/RESTResponseDataSetAdapter.h"

#include <limits>

#include "platform/data/FDMemTable.h"
#include "platform/json/JSONValue.h"

TRESTResponseDataSetAdapter::TRESTResponseDataSetAdapter(QObject* parent)
    : TCustomJSONDataSetAdapter(parent) {}

TRESTResponseDataSetAdapter::~TRESTResponseDataSetAdapter() {
    SetResponse(nullptr);
}

void TRESTResponseDataSetAdapter::SetResponse(TRESTResponse* response) {
    ListenTo(response_, response);
}

void TRESTResponseDataSetAdapter::ResponseDestroyed(TRESTResponse& response) {
    // Only the response still bound is forgotten; the table keeps its rows.
    if (&response == response_) {
        response_ = nullptr;
    }
}

void TRESTResponseDataSetAdapter::JSONValueChanged(TRESTResponse&) {
    // Dropped even when automatic updates are off, because the copy belongs to the previous reply.
    jsonCopy_.reset();
    if (!autoUpdate_) {
        return;
    }
    if (!response_ || !response_->HasContent()) {
        ClearDataSet();
        return;
    }
    UpdateDataSet();
}

void TRESTResponseDataSetAdapter::UpdateDataSet() {
    if (!response_) {
        return;
    }
    // The response makes the checks: not JSON, or no root element.
    const TJSONValue* value = response_->JSONValue();
    if (!value) {
        return;
    }
    jsonCopy_ = value->Clone();
    LoadDataSet(*jsonCopy_, Depth());
}

void TRESTResponseDataSetAdapter::ClearDataSet() {
    TFDMemTable* table = Dataset();
    if (!table || table->IsLoading() || table->IsDestroying()) {
        return;
    }
    // Closed first, so the definitions are not cleared under an open table.
    table->Close();
    table->FieldDefs().Clear();
}

int TRESTResponseDataSetAdapter::Depth() const {
    if (!nestedElements_) {
        return 1;
    }
    return nestedElementsDepth_ > 0 ? nestedElementsDepth_ : std::numeric_limits<int>::max();
}

QString TRESTResponseDataSetAdapter::DefaultFieldName(const TJSONValue& value) const {
    // A root element that is a path names a plain value after its last step.
    const QString root = response_ ? response_->RootElement() : QString();
    const qsizetype dot = root.lastIndexOf(u'.');
    // A root of "data.items" gives "items"; one without a dot, or none, falls back to the value's
    // kind.
    return dot >= 0 ? root.mid(dot + 1) : KindName(value);
}
