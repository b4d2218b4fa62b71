// Keeps a memory table loaded from a REST response: every new reply the
// response announces reloads the table from the reply's JSON value, and a
// reply without a body empties it.
#pragma once

#include <QPointer>

#include <memory>

#include "jobs/CustomJSONDataSetAdapter.h"
#include "platform/rest/RESTResponse.h"

class TRESTResponseDataSetAdapter : public TCustomJSONDataSetAdapter, public TRESTResponseNotify {
    Q_OBJECT

  public:
    explicit TRESTResponseDataSetAdapter(QObject* parent = nullptr);
    ~TRESTResponseDataSetAdapter() override;

    TRESTResponse* Response() const { return response_; }
    void SetResponse(TRESTResponse* response);

    // Off: a new reply changes nothing until UpdateDataSet is called.
    bool AutoUpdate() const { return autoUpdate_; }
    void SetAutoUpdate(bool on) { autoUpdate_ = on; }

    // Nested objects become fields of their own ("b.c"), down to
    // NestedElementsDepth levels, or without limit when that is 0 or below.
    // Off: one level, as the direct loader does.
    bool NestedElements() const { return nestedElements_; }
    void SetNestedElements(bool on) { nestedElements_ = on; }
    // The main window leaves the depth at 0; the setting stays because the
    // adapter's depth rule above is defined by it.
    int NestedElementsDepth() const { return nestedElementsDepth_; }
    void SetNestedElementsDepth(int depth) { nestedElementsDepth_ = depth; }

    // Loads the table from the response's current reply. Fails, before the
    // table is touched, when the body is not JSON or the response's root
    // element designates nothing.
    void UpdateDataSet();
    // Closes the table (its rows go) and clears its field definitions.
    void ClearDataSet();

    void JSONValueChanged(TRESTResponse& response) override;
    void ResponseDestroyed(TRESTResponse& response) override;

  protected:
    int Depth() const override;
    QString DefaultFieldName(const TJSONValue& value) const override;

  private:
    TRESTResponse* response_ = nullptr;
    bool autoUpdate_ = true;
    bool nestedElements_ = false;
    int nestedElementsDepth_ = 0;
    // The adapter's own copy of the response's value, kept until the next
    // reply: the response's value is never changed by a load.
    std::unique_ptr<TJSONValue> jsonCopy_;
};
