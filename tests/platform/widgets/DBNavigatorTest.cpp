// The navigator's buttons: which are enabled in each situation, what each
// click does, and their row.
#include <QAbstractButton>

#include "platform/widgets/DBNavigator.h"
#include "tests/platform/widgets/ViewFixture.h"

namespace {

// Puts a navigator into the fixture's window and binds it to the shared data source, so the tests
// can work from both ends: table calls change which buttons are enabled, and clicks change the
// table. The members are public because the lambdas below reach them through a DBNavigatorTest
// reference.
class DBNavigatorTest : public ViewFixture {
  public:
    void SetUp() override {
        // Comes first: the base attaches the table to the source and creates the window's layout,
        // which Show needs.
        ViewFixture::SetUp();
        // Has no parent yet; Show adds it to the window's layout, and from then on the window owns
        // and deletes it.
        navigator = new TDBNavigator;
        navigator->SetDataSource(&source);
        Show(navigator);
    }

    // One letter per enabled button, "." per disabled one, in button order:
    // First Prior Next Last Insert Delete Edit pOst Cancel Refresh.
    QString Enabled() const {
        // Indexed by the number that is cast to TNavigateBtn, so the letters must keep the order
        // of the enum. Index 1 is P for Prior, which is why Post at index 7 is O.
        static const char kLetters[] = "FPNLIDEOCR";
        QString result;
        for (int i = 0; i < TDBNavigator::kButtonCount; ++i) {
            result += navigator->Button(static_cast<TNavigateBtn>(i))->isEnabled()
                          ? QLatin1Char(kLetters[i])
                          : QLatin1Char('.');
        }
        return result;
    }

    // Sends a mouse event, so a disabled button swallows it and the table stays as it was.
    void Click(TNavigateBtn button) {
        QTest::mouseClick(navigator->Button(button), Qt::LeftButton);
    }

    TDBNavigator* navigator = nullptr;
};

TEST_F(DBNavigatorTest, EnabledButtonsFollowRowsPositionAndState) {
    struct Case {
        const char* what;
        std::function<void(DBNavigatorTest&)> arrange;
        const char* enabled;
    };
    const Case cases[] = {
        {"closed", [](DBNavigatorTest&) {}, ".........."},
        {"open and empty", [](DBNavigatorTest& t) { t.table.Open(); }, "....I.E..R"},
        {"empty, Edit starts a new row",
         [](DBNavigatorTest& t) {
             t.table.Open();
             t.Click(nbEdit);
             // With no row to edit, Edit goes to the insert state, which turns on Post and Cancel
             // and turns off Delete and Edit.
             EXPECT_EQ(t.table.State(), dsInsert);
         },
         "....I..OCR"},
        {"one row, just loaded", [](DBNavigatorTest& t) { t.LoadIds({"1"}); }, "..NLIDE..R"},
        {"one row, after Next",
         [](DBNavigatorTest& t) {
             t.LoadIds({"1"});
             // After a load the only row counts as the start but not yet as the end. Next finds
             // the end, and the pairs swap: "..NL" becomes "FP..".
             t.Click(nbNext);
         },
         "FP..IDE..R"},
        {"three rows, middle one",
         [](DBNavigatorTest& t) {
             t.LoadIds({"1", "2", "3"});
             t.Click(nbNext);
         },
         "FPNLIDE..R"},
        {"three rows, Last",
         [](DBNavigatorTest& t) {
             t.LoadIds({"1", "2", "3"});
             t.Click(nbLast);
         },
         "FP..IDE..R"},
        {"editing",
         [](DBNavigatorTest& t) {
             t.LoadIds({"1", "2"});
             t.Click(nbEdit);
         },
         "..NLID.OCR"},
        {"closed again after a load",
         [](DBNavigatorTest& t) {
             t.LoadIds({"1"});
             t.table.Close();
         },
         ".........."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one table, and the first three expect to find it closed.
        table.Close();
        c.arrange(*this);
        EXPECT_EQ(Enabled(), c.enabled);
    }
}

TEST_F(DBNavigatorTest, WithoutADataSourceEverythingIsDisabled) {
    LoadIds({"1", "2"});
    // The table stays open with its rows, so only the missing source can turn the buttons off.
    navigator->SetDataSource(nullptr);
    EXPECT_EQ(Enabled(), "..........");
    Click(nbNext);
    EXPECT_EQ(table.RecNo(), 1);
}

TEST_F(DBNavigatorTest, ButtonsMoveAndChangeTheTable) {
    LoadIds({"1", "2", "3"});
    Click(nbLast);
    EXPECT_EQ(table.RecNo(), 3);
    Click(nbPrior);
    EXPECT_EQ(table.RecNo(), 2);
    Click(nbFirst);
    EXPECT_EQ(table.RecNo(), 1);
    Click(nbNext);
    EXPECT_EQ(table.RecNo(), 2);

    Click(nbInsert);
    EXPECT_EQ(table.State(), dsInsert);
    // The new row is inserted at the cursor, so the number stays 2; Cancel then drops the row and
    // leaves the cursor on "2", which the edit below changes.
    EXPECT_EQ(table.RecNo(), 2);
    Click(nbCancel);
    EXPECT_EQ(Ids(), QStringList({"1", "2", "3"}));

    Click(nbEdit);
    table.Fields()[0]->SetAsString(QStringLiteral("two"));
    Click(nbPost);
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_EQ(Ids(), QStringList({"1", "two", "3"}));

    // Refresh posts a pending change and fetches nothing.
    Click(nbEdit);
    table.Fields()[0]->SetAsString(QStringLiteral("2"));
    Click(nbRefresh);
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_EQ(Ids(), QStringList({"1", "2", "3"}));
}

TEST_F(DBNavigatorTest, DeleteAsksAndOnlyOkDeletes) {
    LoadIds({"1", "2"});
    confirmAnswer = false;
    Click(nbDelete);
    EXPECT_EQ(confirmTexts, QStringList({"Delete record?"}));
    EXPECT_EQ(Ids(), QStringList({"1", "2"}));
    confirmAnswer = true;
    Click(nbDelete);
    // With "1" gone the cursor is on "2", so one more click empties the table, which stays open.
    EXPECT_EQ(Ids(), QStringList({"2"}));
    Click(nbDelete);
    EXPECT_EQ(Ids(), QStringList());
    EXPECT_EQ(Enabled(), "....I.E..R");
}

TEST_F(DBNavigatorTest, TenButtonsAcrossTheWidthInOrderWithoutHintsOrFocus) {
    // 240 pixels over ten buttons is 24 each with nothing left over, so the left edges run 0, 24
    // and so on to 216.
    navigator->resize(240, 25);
    int x = 0;
    for (int i = 0; i < TDBNavigator::kButtonCount; ++i) {
        const QAbstractButton* button = navigator->Button(static_cast<TNavigateBtn>(i));
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_EQ(button->geometry(), QRect(x, 0, 24, 25));
        EXPECT_TRUE(button->toolTip().isEmpty());
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
        x += 24;
    }
    EXPECT_EQ(navigator->Button(nbRefresh)->objectName(), "nbRefresh");
}

}  // namespace
