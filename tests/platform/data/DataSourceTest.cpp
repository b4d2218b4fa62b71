// What bound views are told, and the binding's lifetime: either end may go
// first.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/data/DataSource.h"
#include "tests/support/QtPrinters.h"

namespace {

// Keeps a copy of the event details in the order they arrive, so a test can check both what was
// sent and in which sequence.
class RecordingLink : public TDataLink {
  public:
    std::vector<TDataEventInfo> events;
    std::function<void()> onEvent;

    int Count(TDataEvent kind) const {
        int n = 0;
        for (const auto& e : events) {
            n += e.event == kind ? 1 : 0;
        }
        return n;
    }

  protected:
    // The event is stored before the callback runs, so a callback that changes bindings cannot
    // lose the event that set it off.
    void DataEvent(const TDataEventInfo& info) override {
        events.push_back(info);
        if (onEvent) {
            onEvent();
        }
    }
};

// The table and the source sit behind pointers so that a test can destroy either one early. Left
// alone, the members go in reverse order: link, source, table.
struct Bound {
    std::unique_ptr<TFDMemTable> table = std::make_unique<TFDMemTable>();
    std::unique_ptr<TDataSource> source = std::make_unique<TDataSource>();
    RecordingLink link;

    Bound() {
        // The order here fixes the field indexes the tests use: telefone is Fields()[1] and
        // mensagem is Fields()[2].
        for (const char* name : {"idjob", "telefone", "mensagem", "status"}) {
            table->FieldDefs().Add(QString::fromLatin1(name), ftWideString, 255);
        }
        source->SetDataSet(table.get());
        link.SetDataSource(source.get());
        // Whatever binding itself sent is dropped, so each test counts from zero.
        link.events.clear();
    }
};

TEST(DataSourceTest, ViewsAreToldEachChangeWithItsDisplayRow) {
    Bound b;
    TFDMemTable& t = *b.table;
    t.Open();
    EXPECT_EQ(b.link.Count(TDataEvent::LayoutChanged), 1);
    t.Append();
    t.Fields()[2]->SetAsString(QStringLiteral("oi"));
    t.Post();
    t.Insert();  // before row 0
    b.link.events.clear();
    // The cancelled record stood at display row 0, so that is the row reported as removed. More
    // events may follow, hence the check for at least two.
    t.Cancel();
    ASSERT_GE(b.link.events.size(), 2u);
    EXPECT_EQ(b.link.events[0].event, TDataEvent::RowAboutToBeRemoved);
    EXPECT_EQ(b.link.events[1].event, TDataEvent::RowRemoved);
    EXPECT_EQ(b.link.events[1].row, 0);

    b.link.events.clear();
    t.Edit();
    t.Fields()[1]->SetAsString(QStringLiteral("555"));
    // Edit gives the state change and the write gives the record change, which names the field
    // that was written.
    ASSERT_EQ(b.link.events.size(), 2u);
    EXPECT_EQ(b.link.events[0].event, TDataEvent::StateChanged);
    EXPECT_EQ(b.link.events[1].event, TDataEvent::RecordChanged);
    EXPECT_EQ(b.link.events[1].field, t.Fields()[1]);
    // Posting first asks the views for pending input.
    b.link.events.clear();
    t.Post();
    EXPECT_EQ(b.link.events.front().event, TDataEvent::UpdateRecord);
}

TEST(DataSourceTest, ControlsNestAndTheOutermostEnableRefreshesOnce) {
    Bound b;
    TFDMemTable& t = *b.table;
    t.Open();
    b.link.events.clear();
    t.DisableControls();
    t.EnableControls();
    EXPECT_TRUE(b.link.events.empty()) << "nothing changed, nothing to show";
    t.DisableControls();
    t.DisableControls();
    t.Append();
    t.Post();
    // Two disables are open, so the first enable only brings the depth from 2 to 1 and stays
    // silent. The second reaches 0 and sends one refresh for both the Append and the Post.
    t.EnableControls();
    EXPECT_TRUE(b.link.events.empty());
    t.EnableControls();
    ASSERT_EQ(b.link.events.size(), 1u);
    EXPECT_EQ(b.link.events[0].event, TDataEvent::DataSetChanged);

    // A close inside the suspension makes the one refresh a layout change.
    b.link.events.clear();
    t.DisableControls();
    t.Close();
    t.Open();
    t.EnableControls();
    t.EnableControls();  // unbalanced: ignored
    ASSERT_EQ(b.link.events.size(), 1u);
    EXPECT_EQ(b.link.events[0].event, TDataEvent::LayoutChanged);
}

// A bulk load as the loaders run it: the close at its start, then nothing
// per row, then one refresh.
TEST(DataSourceTest, BulkLoadSendsNoPerRowNotification) {
    Bound b;
    TFDMemTable& t = *b.table;
    t.Open();
    t.Append();
    t.Post();
    b.link.events.clear();

    constexpr int kRows = 10000;
    // Closing before DisableControls lets the views hear of it at once, which is the first of the
    // two layout changes. CreateDataSet runs inside the suspension, so its layout change waits for
    // EnableControls.
    t.Close();
    t.DisableControls();
    t.CreateDataSet();
    for (int i = 0; i < kRows; ++i) {
        t.Append();
        for (int f = 0; f < 4; ++f) {
            t.Fields()[f]->SetAsString(QString::number(i));
        }
        t.Post();
    }
    t.First();
    t.EnableControls();
    ASSERT_EQ(b.link.events.size(), 2u);
    EXPECT_EQ(b.link.events[0].event, TDataEvent::LayoutChanged);
    EXPECT_EQ(b.link.events[1].event, TDataEvent::LayoutChanged);
    EXPECT_EQ(t.RecordCount(), kRows);
}

TEST(DataSourceTest, AutoEditDecidesWhetherAViewMayStartAnEdit) {
    Bound b;
    b.table->Open();
    b.table->Append();
    b.table->Post();
    b.source->SetAutoEdit(false);
    // A refused edit returns false and leaves the table browsing. Once allowed, the same call puts
    // the table into dsEdit, and the source reports the table's state.
    EXPECT_FALSE(b.link.Edit());
    EXPECT_EQ(b.table->State(), dsBrowse);
    b.source->SetAutoEdit(true);
    EXPECT_TRUE(b.link.Edit());
    EXPECT_EQ(b.table->State(), dsEdit);
    EXPECT_EQ(b.source->State(), dsEdit);
}

TEST(DataSourceTest, EitherEndMayBeDestroyedFirst) {
    {
        Bound b;
        b.table->Open();
        b.link.events.clear();
        // The link stays bound to the source, but it is told once that the layout changed and then
        // sees no table.
        b.table.reset();
        EXPECT_EQ(b.link.DataSet(), nullptr);
        EXPECT_FALSE(b.link.Active());
        EXPECT_EQ(b.link.Count(TDataEvent::LayoutChanged), 1);
        EXPECT_EQ(b.source->State(), dsInactive);
    }
    {
        Bound b;
        b.source.reset();
        EXPECT_EQ(b.link.DataSource(), nullptr);
        b.table->Open();  // tells no one
        // The one event comes from the source going away; opening the table afterwards adds none.
        EXPECT_EQ(b.link.Count(TDataEvent::LayoutChanged), 1);
    }
    {
        Bound b;
        auto other = std::make_unique<RecordingLink>();
        other->SetDataSource(b.source.get());
        other.reset();
        b.table->Open();  // the freed link is not told
        EXPECT_EQ(b.link.Count(TDataEvent::LayoutChanged), 1);
    }
}

TEST(DataSourceTest, AViewMayUnbindWhileBeingTold) {
    Bound b;
    RecordingLink second;
    second.SetDataSource(b.source.get());
    // The first link is told of the opening and unbinds the second in the middle of that round.
    // The second then has one event, from its own unbinding, and would have two if the round still
    // reached it.
    b.link.onEvent = [&] { second.SetDataSource(nullptr); };
    second.events.clear();
    b.table->Open();
    EXPECT_TRUE(second.events.size() == 1 && second.events[0].event == TDataEvent::LayoutChanged)
        << "told only of its own unbinding";
}

}  // namespace
