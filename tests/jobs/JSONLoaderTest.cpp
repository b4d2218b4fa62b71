// The two JSON loaders on real tables: the direct loader on a table without
// fields of its own, the response adapter on the job table.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "jobs/CustomJSONDataSetAdapter.h"
#include "jobs/JobTable.h"
#include "jobs/RESTResponseDataSetAdapter.h"
#include "platform/core/Exception.h"
#include "platform/data/DataSource.h"
#include "platform/data/FDMemTable.h"
#include "platform/json/JSONValue.h"
#include "platform/rest/RESTResponse.h"
#include "tests/support/FailureText.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TableFields.h"

namespace {

using Row = std::vector<std::optional<QString>>;

// The check is not fatal and the callers dereference the result at once, so text must be valid
// JSON. It is read as UTF-8, which keeps letters such as ç intact.
std::unique_ptr<TJSONValue> Json(const char* text) {
    auto value = ParseJSONValue(QString::fromUtf8(text));
    EXPECT_TRUE(value) << text;
    return value;
}

// Reads the definitions, not the fields. On the job table the two differ: the definitions follow
// the last reply, while the four fields stay.
QStringList DefNames(const TFDMemTable& table) {
    QStringList names;
    for (int i = 0; i < table.FieldDefs().Count(); ++i) {
        names << table.FieldDefs()[i].Name();
    }
    return names;
}

// Every row, every field, null kept apart from empty; the cursor is put back.
std::vector<Row> Rows(TFDMemTable& table) {
    std::vector<Row> rows;
    // Record numbers start at 1, and reading the rows moves the cursor, so the place is noted
    // first. A closed or empty table has no row to go back to, hence the test for a positive
    // number below.
    const int current = table.RecNo();
    for (int r = 1; r <= table.RecordCount(); ++r) {
        table.SetRecNo(r);
        Row row;
        for (const TField* field : table.Fields()) {
            row.push_back(field->IsNull() ? std::nullopt : std::optional(field->AsString()));
        }
        rows.push_back(row);
    }
    if (current > 0) {
        table.SetRecNo(current);
    }
    return rows;
}

// Wraps the text in an optional so that it can stand beside Null in an expected Row. S("") would
// be an empty text, which does not equal Null.
std::optional<QString> S(const char* text) {
    return QString::fromUtf8(text);
}
const std::nullopt_t Null = std::nullopt;

// --- the direct loader, depth 1, on a table that takes its fields from the JSON

class DirectLoader : public testing::Test {
  protected:
    // The table starts without fields, so whatever a test finds in it came from the JSON it
    // loaded.
    DirectLoader() {
        DefineDirectTable(table);
        loader.SetDataset(&table);
    }
    // Declared before the loader and so destroyed after it; the opposite order has a test of its
    // own below.
    TFDMemTable table;
    TCustomJSONDataSetAdapter loader;
};

// The fields come from the first element. An empty array has none, so there is nothing to define
// and the table stays closed.
TEST_F(DirectLoader, EmptyArrayLeavesTheTableClosedWithoutFields) {
    loader.UpdateDataSet(*Json("[]"));
    EXPECT_FALSE(table.Active());
    EXPECT_EQ(table.Fields().Count(), 0);
    EXPECT_TRUE(table.FieldDefs().IsEmpty());
}

// Such a value has no member names to offer, so its single field is named after the kind of the
// first element.
TEST_F(DirectLoader, ValuesThatAreNotObjectsGetTheKindsName) {
    loader.UpdateDataSet(*Json(R"(["a","b"])"));
    EXPECT_EQ(FieldNames(table), QStringList{"JSONString"});
    EXPECT_EQ(Rows(table), (std::vector<Row>{{S("a")}, {S("b")}}));

    // The same table is loaded again: the JSONString field and its two rows must be gone. An inner
    // array stays one value, kept as its JSON text, and is not spread over rows.
    loader.UpdateDataSet(*Json("[[1,2],[3]]"));
    EXPECT_EQ(FieldNames(table), QStringList{"JSONArray"});
    EXPECT_EQ(Rows(table), (std::vector<Row>{{S("[1,2]")}, {S("[3]")}}));

    // A value outside any array counts as a single row.
    loader.UpdateDataSet(*Json("12"));
    EXPECT_EQ(FieldNames(table), QStringList{"JSONNumber"});
    EXPECT_EQ(Rows(table), (std::vector<Row>{{S("12")}}));
}

// At depth 1 the members of the outer object become fields, but b and d are not opened: they
// arrive as JSON text, and no field is made for c.
TEST_F(DirectLoader, OneLevelOfObjectsBecomesFields) {
    loader.UpdateDataSet(*Json(R"([{"a":1,"b":{"c":2},"d":[1,"x"]}])"));
    EXPECT_EQ(FieldNames(table), (QStringList{"a", "b", "d"}));
    EXPECT_EQ(Rows(table), (std::vector<Row>{{S("1"), S(R"({"c":2})"), S(R"([1,"x"])")}}));
}

TEST_F(DirectLoader, FirstElementDecidesTheFields) {
    // Only a is defined, from the first element. The second row loses z, which has no field. The
    // string "x" and the object without a still make a row each, with a null, so four elements
    // give four rows.
    loader.UpdateDataSet(*Json(R"([{"a":"1"},{"a":"2","z":"dropped"},"x",{"b":1}])"));
    EXPECT_EQ(FieldNames(table), QStringList{"a"});
    EXPECT_EQ(Rows(table), (std::vector<Row>{{S("1")}, {S("2")}, {Null}, {Null}}));
    // A load that succeeds ends on the first row, not on the last one added.
    EXPECT_EQ(table.RecNo(), 1);
}

TEST_F(DirectLoader, NamesDifferingInCaseMakeOneFieldFilledByExactName) {
    // Field names are compared without case, so A makes no second field. Values are matched by
    // exact name, so a holds "lower" and the later "upper" does not overwrite it.
    loader.UpdateDataSet(*Json(R"([{"a":"lower","A":"upper"}])"));
    EXPECT_EQ(FieldNames(table), QStringList{"a"});
    EXPECT_EQ(Rows(table), (std::vector<Row>{{S("lower")}}));
}

TEST_F(DirectLoader, WideElementsFillEveryFieldByExactName) {
    // Wide enough for the member index; later rows hold the members in
    // another order, with one missing, and repeat a name whose first
    // occurrence is the one taken.
    constexpr int kMembers = 100;
    QByteArray first = "{";
    QByteArray second = "{";
    Row firstRow;
    Row secondRow;
    for (int i = 0; i < kMembers; ++i) {
        const QByteArray n = QByteArray::number(i);
        first += QByteArray(i ? "," : "") + "\"m" + n + "\":\"v" + n + "\"";
        firstRow.push_back(QString::fromLatin1("v" + n));
        // Member m3 is left out of the second element, so that row must hold null there and not
        // the v3 of the row before.
        secondRow.push_back(i == 3 ? Null : std::optional(QString::fromLatin1("w" + n)));
    }
    // Counts down, so the members come in the opposite order to the fields. Each one ends with a
    // comma, which the two members added after the loop make valid.
    for (int i = kMembers - 1; i >= 0; --i) {
        const QByteArray n = QByteArray::number(i);
        if (i != 3) {
            second += "\"m" + n + "\":\"w" + n + "\",";
        }
    }
    // By now m7 already holds w7 and m8 holds w8. The repeated m7 comes too late and M8 differs in
    // case, so secondRow expects neither "later" nor "case".
    second += R"("m7":"later","M8":"case")";
    loader.UpdateDataSet(*Json(("[" + first + "}," + second + "}]").constData()));
    ASSERT_EQ(table.Fields().Count(), kMembers);
    EXPECT_EQ(Rows(table), (std::vector<Row>{firstRow, secondRow}));
}

TEST_F(DirectLoader, ValuesBecomeText) {
    // One member for each conversion: 1.50 loses its trailing zero, the booleans become True and
    // False, null stays null and does not become a text, and objects and arrays keep their JSON
    // form, escaped quote included.
    loader.UpdateDataSet(*Json(
        R"([{"n":12,"f":1.50,"t":true,"no":false,"z":null,"o":{"k":"v\"q"},"a":[],"s":"ç"}])"));
    EXPECT_EQ(FieldNames(table), (QStringList{"n", "f", "t", "no", "z", "o", "a", "s"}));
    EXPECT_EQ(Rows(table), (std::vector<Row>{{S("12"), S("1.5"), S("True"), S("False"), Null,
                                              S(R"({"k":"v\"q"})"), S("[]"), S("ç")}}));
}

TEST_F(DirectLoader, LongTextIsCutToTheFieldSize) {
    // 300 characters go in and the first 255 stay; the excess is cut without an error.
    const QByteArray text = "[{\"m\":\"" + QByteArray(300, 'x') + "\"}]";
    loader.UpdateDataSet(*Json(text.constData()));
    EXPECT_EQ(Rows(table), (std::vector<Row>{{QString(255, u'x')}}));
}

TEST_F(DirectLoader, DisplayTextFailureKeepsThePartlyFilledRow) {
    // In the first element n is the string "2", which loads. In the second it is a number too
    // large for an integer, and turning it into text throws. By then a holds "4"; n and b are
    // never filled, yet the row stays in the table.
    EXPECT_EQ(
        FailureText([&] {
            loader.UpdateDataSet(*Json(
                R"([{"a":"1","n":"2","b":"3"},{"a":"4","n":12345678901234567890123,"b":"5"}])"));
        }),
        QStringLiteral("'12345678901234567890123' is not a valid integer value"));
    // The exception must not leave the table in an edit state or with its controls disabled, or
    // bound views would stop following it.
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_FALSE(table.ControlsDisabled());
    EXPECT_EQ(table.RecNo(), 2) << "the first row is not made current";
    EXPECT_EQ(Rows(table), (std::vector<Row>{{S("1"), S("2"), S("3")}, {S("4"), Null, Null}}));
}

TEST_F(DirectLoader, ForgetsADestroyedTable) {
    {
        TFDMemTable shortLived;
        loader.SetDataset(&shortLived);
    }
    // The table went out of scope while still bound. The loader has to drop its pointer by itself,
    // and a load without a table then does nothing.
    EXPECT_EQ(loader.Dataset(), nullptr);
    loader.UpdateDataSet(*Json("[1]"));
}

// --- the response adapter on the job table, as the search window wires it

// The record a transfer leaves for the response: the status and the body,
// no wire bytes.
THTTPReply ReplyRecord(const QByteArray& body, int status = 200) {
    THTTPReply reply;
    reply.StatusCode = status;
    reply.Body = body;
    return reply;
}

class JobTableAdapter : public testing::Test {
  protected:
    // Only what stands under "rs" reaches the table. The job fields are made before anything is
    // loaded, so they are there whatever a reply contains.
    JobTableAdapter() {
        fields = DefineJobTable(table);
        response.SetRootElement(QStringLiteral("rs"));
        adapter.SetResponse(&response);
        adapter.SetDataset(&table);
        adapter.SetNestedElements(true);
    }

    // A reply arrives; the adapter's failure text, or nothing.
    std::optional<QString> Reply(const QByteArray& body, int status = 200) {
        // SetReply itself makes the adapter load, so a failed load throws out of this call. With
        // auto update switched off, the table stays as it was until UpdateDataSet is called.
        return FailureText(
            [&] { response.SetReply(ReplyRecord(body, status), QStringLiteral("UTF-8")); });
    }

    TFDMemTable table;
    TJobTableFields fields{};
    TRESTResponse response;
    TRESTResponseDataSetAdapter adapter;
};

// The order of the table's own fields, which holds whatever order or members a reply brings.
const QStringList kJobColumns{"idjob", "telefone", "mensagem", "status"};

TEST_F(JobTableAdapter, JobsFillTheFourColumnsInOrder) {
    EXPECT_EQ(Reply(R"({"rs":[{"idjob":"1","telefone":"5511","mensagem":"oi","status":"E"},
                              {"idjob":"2","telefone":"5512","mensagem":"olá","status":"P"}]})"),
              std::nullopt);
    EXPECT_TRUE(table.Active());
    EXPECT_EQ(FieldNames(table), kJobColumns);
    EXPECT_EQ(table.RecNo(), 1);
    EXPECT_EQ(Rows(table), (std::vector<Row>{{S("1"), S("5511"), S("oi"), S("E")},
                                             {S("2"), S("5512"), S("olá"), S("P")}}));
}

TEST_F(JobTableAdapter, FieldsMissingFromTheFirstJobStillFillLaterRows) {
    // The definitions come from the first job: extra, idjob and Status, then the job columns still
    // missing. The field status finds its column under the name Status, which is why the second
    // job's "E" has a place to go.
    EXPECT_EQ(Reply(R"({"rs":[{"extra":1,"idjob":"1","Status":"no"},
                              {"idjob":"2","status":"E","extra":2}]})"),
              std::nullopt);
    EXPECT_EQ(FieldNames(table), kJobColumns) << "extra members get no field";
    EXPECT_EQ(DefNames(table), (QStringList{"extra", "idjob", "Status", "telefone", "mensagem"}))
        << "Status takes the place of status by case; the missing job fields follow";
    EXPECT_EQ(Rows(table),
              (std::vector<Row>{{S("1"), Null, Null, Null}, {S("2"), Null, Null, S("E")}}))
        << "a member \"Status\" does not fill status";
}

TEST_F(JobTableAdapter, NestedObjectsUnfoldWithoutLimit) {
    // The field telefone keeps the whole object as text, while its members get definitions of
    // their own under dotted names. Those have no field in this table, so Rows does not show them.
    EXPECT_EQ(Reply(R"({"rs":[{"idjob":1,"telefone":{"ddd":"11","n":[5]},"status":true}]})"),
              std::nullopt);
    EXPECT_EQ(DefNames(table).mid(0, 4),
              (QStringList{"idjob", "telefone", "telefone.ddd", "telefone.n"}));
    EXPECT_EQ(Rows(table),
              (std::vector<Row>{{S("1"), S(R"({"ddd":"11","n":[5]})"), Null, S("True")}}));

    // Takes effect with the next load, which defines the columns afresh.
    adapter.SetNestedElements(false);
    EXPECT_EQ(Reply(R"({"rs":[{"idjob":1,"telefone":{"ddd":"11"}}]})"), std::nullopt);
    EXPECT_FALSE(DefNames(table).contains("telefone.ddd"));
}

TEST_F(JobTableAdapter, ShapesOfTheRootElement) {
    // An empty array opens the table without rows, and a lone object is one row. A string or a
    // null also makes a row, with nothing in it. Of two members named rs, the first counts.
    struct Case {
        const char* body;
        std::vector<Row> rows;
    } cases[] = {
        {R"({"rs":[]})", {}},
        {R"({"rs":{"idjob":"7"}})", {{S("7"), Null, Null, Null}}},
        {R"({"rs":"text"})", {{Null, Null, Null, Null}}},
        {R"({"rs":null})", {{Null, Null, Null, Null}}},
        {R"({"rs":[{"idjob":"first"}],"rs":[]})", {{S("first"), Null, Null, Null}}},
    };
    // The cases share one table, so each also shows that the rows of the case before are gone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(Reply(c.body), std::nullopt);
        EXPECT_TRUE(table.Active());
        EXPECT_EQ(FieldNames(table), kJobColumns);
        EXPECT_EQ(Rows(table), c.rows);
    }
}

TEST_F(JobTableAdapter, EmptyBodyClosesAndClearsTheTable) {
    EXPECT_EQ(Reply(R"({"rs":[{"idjob":"1"}]})"), std::nullopt);
    // An empty body is no failure, but unlike an empty array it closes the table and removes the
    // definitions.
    EXPECT_EQ(Reply(""), std::nullopt);
    EXPECT_FALSE(table.Active());
    EXPECT_TRUE(table.FieldDefs().IsEmpty());
    // The table's own fields survived the clearing, so opening it builds the four columns again
    // from them.
    table.Open();
    EXPECT_EQ(FieldNames(table), kJobColumns);
    EXPECT_EQ(table.RecordCount(), 0);
}

TEST_F(JobTableAdapter, BadRepliesLeaveTheTableAsItWas) {
    EXPECT_EQ(Reply(R"({"rs":[{"idjob":"1"},{"idjob":"2"}]})"), std::nullopt);
    // A successful load would end on row 1. Standing on row 2 makes even a reload of the same rows
    // visible.
    table.Next();
    // The first two bodies do not parse, and the JSON after the word jobs is not picked out. The
    // last two parse but have no member rs: one is an array, the other spells it RS, and the name
    // is matched by case.
    struct Case {
        QByteArray body;
        QString message;
    } cases[] = {
        {"<html>404</html>", QStringLiteral("Response content is not valid JSON")},
        {"jobs\n{\"rs\":[]}", QStringLiteral("Response content is not valid JSON")},
        {R"([{"idjob":"1"}])",
         QStringLiteral(
             "Response RootElement, \"rs\",  is not a valid path for the response JSON")},
        {R"({"RS":[]})",
         QStringLiteral(
             "Response RootElement, \"rs\",  is not a valid path for the response JSON")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        EXPECT_EQ(Reply(c.body, 404), c.message);
        EXPECT_TRUE(table.Active());
        // Read before Rows, which moves the cursor and puts it back on row 2 for the next case.
        EXPECT_EQ(table.RecNo(), 2);
        EXPECT_EQ(Rows(table),
                  (std::vector<Row>{{S("1"), Null, Null, Null}, {S("2"), Null, Null, Null}}));
    }
}

TEST_F(JobTableAdapter, LoadsFromItsOwnCopy) {
    EXPECT_EQ(Reply(R"({"rs":[{"idjob":"1"}]})"), std::nullopt);
    // The value under the root element, not the whole body. It is still there after the load, so
    // the adapter did not take it away from the response.
    const TJSONValue* held = response.JSONValue();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->ToString(), QStringLiteral(R"([{"idjob":"1"}])"));
    adapter.SetAutoUpdate(false);
    // The response takes the new reply, but the table keeps job 1 until it is asked to update.
    EXPECT_EQ(Reply(R"({"rs":[{"idjob":"2"}]})"), std::nullopt);
    EXPECT_EQ(Rows(table), (std::vector<Row>{{S("1"), Null, Null, Null}}));
    adapter.UpdateDataSet();
    EXPECT_EQ(Rows(table), (std::vector<Row>{{S("2"), Null, Null, Null}}));
}

// The adapter follows the one response it is bound to, and either may go
// first.
TEST(ResponseAdapterBinding, FollowsItsResponseAndOutlivesOrPrecedesIt) {
    TFDMemTable table;
    DefineJobTable(table);
    auto first = std::make_unique<TRESTResponse>();
    TRESTResponse second;
    auto adapter = std::make_unique<TRESTResponseDataSetAdapter>();
    adapter->SetDataset(&table);
    adapter->SetResponse(first.get());
    adapter->SetResponse(&second);
    // Were the adapter still tied to the first response, this body would make it throw, as it does
    // for the second one below.
    EXPECT_NO_THROW(first->SetReply(ReplyRecord("not JSON"), QStringLiteral("UTF-8")))
        << "the response it left tells it nothing";
    EXPECT_FALSE(table.Active());
    EXPECT_THROW(second.SetReply(ReplyRecord("not JSON"), QStringLiteral("UTF-8")), Exception);
    // No root element is set on this response, so the array itself supplies the rows.
    second.SetReply(ReplyRecord(R"([{"idjob":"1"}])"), QStringLiteral("UTF-8"));
    EXPECT_EQ(Rows(table), (std::vector<Row>{{S("1"), Null, Null, Null}}));

    // The response goes first: the adapter forgets it.
    adapter->SetResponse(first.get());
    // The adapter is still bound here and must clear its pointer, or the update below would read a
    // destroyed response.
    first.reset();
    EXPECT_EQ(adapter->Response(), nullptr);
    adapter->UpdateDataSet();
    EXPECT_EQ(table.RecordCount(), 1) << "nothing to load from";

    // The adapter goes first: the response no longer calls it.
    adapter->SetResponse(&second);
    adapter.reset();
    EXPECT_NO_THROW(second.SetReply(ReplyRecord("not JSON"), QStringLiteral("UTF-8")));
    EXPECT_EQ(table.RecordCount(), 1);
}

TEST(LoaderTypes, TheResponseAndTheLoadersAreFoundByType) {
    QObject owner;
    auto* response = new TRESTResponse(&owner);
    auto* adapter = new TRESTResponseDataSetAdapter(&owner);
    // Left unnamed because only its type matters; the owner deletes it with the others.
    new TCustomJSONDataSetAdapter(&owner);
    EXPECT_EQ(owner.findChild<TRESTResponse*>(), response);
    EXPECT_EQ(owner.findChild<TRESTResponseDataSetAdapter*>(), adapter);
    // Two, because the response adapter is itself a TCustomJSONDataSetAdapter and is found along
    // with the plain one.
    EXPECT_EQ(owner.findChildren<TCustomJSONDataSetAdapter*>().size(), 2);
    // A class without Q_OBJECT would report the name of its nearest base that has it, and lookup
    // by type would no longer tell them apart.
    EXPECT_STREQ(adapter->metaObject()->className(), "TRESTResponseDataSetAdapter");
    EXPECT_STREQ(response->metaObject()->className(), "TRESTResponse");
}

// Counts what a bound view is told.
class CountingLink : public TDataLink {
  public:
    void DataEvent(const TDataEventInfo& info) override { events.push_back(info.event); }
    std::vector<TDataEvent> events;
};

TEST_F(JobTableAdapter, ViewsHearOfALoadOnlyAsAWhole) {
    TDataSource source;
    source.SetDataSet(&table);
    CountingLink view;
    view.SetDataSource(&source);
    // Drops what the binding itself reported, so that only events of the load are counted.
    view.events.clear();

    QByteArray body = "{\"rs\":[";
    for (int i = 0; i < 1000; ++i) {
        body += (i ? "," : "") + QByteArray("{\"idjob\":\"") + QByteArray::number(i) + "\"}";
    }
    EXPECT_EQ(Reply(body + "]}"), std::nullopt);
    EXPECT_EQ(table.RecordCount(), 1000);
    // A bound and not an exact count: a few events for the whole load are fine, while one for each
    // of the 1000 rows would go far past it.
    EXPECT_LE(view.events.size(), 4u) << "no notification per row";
    for (const TDataEvent event : view.events) {
        EXPECT_TRUE(event == TDataEvent::LayoutChanged || event == TDataEvent::DataSetChanged);
    }
    view.SetDataSource(nullptr);
}

// A search over shown rows closes, redefines and refills the table; the views
// rebuild once for all of it, not once for the close and again for the rows.
TEST_F(JobTableAdapter, AReloadReachesTheViewsOnce) {
    // Rows must be on show first, so that the next reply has something to close. Without them the
    // single event below would prove nothing about a reload.
    ASSERT_EQ(Reply("{\"rs\":[{\"idjob\":\"1\"},{\"idjob\":\"2\"}]}"), std::nullopt);
    TDataSource source;
    source.SetDataSet(&table);
    CountingLink view;
    view.SetDataSource(&source);
    view.events.clear();

    EXPECT_EQ(Reply("{\"rs\":[{\"idjob\":\"3\"}]}"), std::nullopt);
    EXPECT_EQ(table.RecordCount(), 1);
    // Stricter than the bound above: exactly one event, and it is LayoutChanged, since the columns
    // may have changed along with the rows.
    EXPECT_EQ(view.events, std::vector<TDataEvent>{TDataEvent::LayoutChanged});
    view.SetDataSource(nullptr);
}

}  // namespace
