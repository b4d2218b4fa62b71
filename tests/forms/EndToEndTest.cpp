// The main window against the reference job service over real HTTP, on each
// of its stacks: the service answers from its sample data, the grid shows what
// it answered.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include <optional>

#include "tests/forms/WindowDriver.h"
#include "tests/support/PostgresGate.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ReferenceService.h"

namespace {

// Each field is text, idjob included, so a row compares with the grid's strings without any
// conversion.
struct SeedJob {
    QString idjob;
    QString telefone;
    QString mensagem;
    QString status;
};

// The sample jobs as the service's seed file writes them, in idjob order.
std::vector<SeedJob> SeedJobsOf(const QString& phone) {
    // The path is compiled in, so the working directory does not matter. If the file cannot be
    // opened, the test records a failure and goes on with an empty list.
    QFile seed(QStringLiteral(SMSJOBS_SOURCE_DIR "/server/sql/seed.sql"));
    EXPECT_TRUE(seed.open(QIODevice::ReadOnly));
    const QString sql = QString::fromUtf8(seed.readAll());
    // (id, 'phone', 'message with '' doubled', 'S')
    static const QRegularExpression row(
        QStringLiteral(R"(\((\d+),\s*'((?:[^']|'')*)',\s*'((?:[^']|'')*)',\s*'([A-Z])'\))"));
    // A quoted text is a run of non-quotes or doubled quotes, so (3, '119', 'it''s', 'E') yields
    // the message it's. Tuples of another shape are skipped without notice.
    std::vector<SeedJob> jobs;
    for (auto it = row.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        auto unquote = [](QString text) {
            return text.replace(QStringLiteral("''"), QStringLiteral("'"));
        };
        // The number is compared after unquoting, and matches keep the order of the file, which
        // the row-by-row check against the grid relies on.
        if (unquote(m.captured(2)) == phone) {
            jobs.push_back(
                {m.captured(1), unquote(m.captured(2)), unquote(m.captured(3)), m.captured(4)});
        }
    }
    return jobs;
}

const QStringList kJobTitles{"idjob", "telefone", "mensagem", "status"};

// Runs each test once per service stack, with a service of its own.
class EndToEnd : public testing::TestWithParam<TServiceStack> {
  protected:
    void SetUp() override {
        // The gate comes before the service is built, which is why service_ is optional: it stays
        // empty until the stack has been checked.
        SMSJOBS_NEED_STACK(GetParam());
        service_.emplace(GetParam());
    }

    std::optional<TReferenceService> service_;
};

INSTANTIATE_TEST_SUITE_P(Stacks, EndToEnd, testing::ValuesIn(kServiceStacks),
                         testing::PrintToStringParamName());

TEST_P(EndToEnd, SeededNumberShowsItsJobsWithAccentsAndLongMessagesCut) {
    SearchWindow window(service_->Host());
    const QString phone = QStringLiteral("11987654321");
    const std::vector<SeedJob> seed = SeedJobsOf(phone);
    // Guards the reads below: with no seed rows the loop would compare nothing and cells[0] would
    // not exist.
    ASSERT_GE(seed.size(), 5u) << "the sample data holds several jobs for " << phone.toStdString();

    window.Search(phone);
    ASSERT_TRUE(window.errors.isEmpty()) << window.errors.join(u'\n').toStdString();
    EXPECT_EQ(window.Titles(), kJobTitles);
    const Grid cells = window.Cells();
    ASSERT_EQ(cells.size(), seed.size());
    bool sawLongMessage = false;
    for (size_t i = 0; i < seed.size(); ++i) {
        SCOPED_TRACE(seed[i].idjob.toStdString());
        // A message of 300 characters is expected as its first 255; a shorter one is expected
        // unchanged.
        const QString shown = seed[i].mensagem.left(255);
        sawLongMessage |= seed[i].mensagem.size() > 255;
        EXPECT_EQ(cells[i], (QStringList{seed[i].idjob, phone, shown, seed[i].status}));
    }
    // Without a long message in the data, the cut would go untested while the test still passed.
    EXPECT_TRUE(sawLongMessage) << "the sample data has a message over 255 characters";
    EXPECT_TRUE(cells[0][2].contains(QStringLiteral("Olá"))) << "accents arrive intact";
}

TEST_P(EndToEnd, UnknownNumberEmptiesTheGridAndANewSearchReplacesTheRows) {
    SearchWindow window(service_->Host());
    window.Search(QStringLiteral("21998765432"));
    ASSERT_EQ(window.Cells().size(), SeedJobsOf(QStringLiteral("21998765432")).size());

    window.Search(QStringLiteral("0000000000"));
    EXPECT_TRUE(window.errors.isEmpty()) << window.errors.join(u'\n').toStdString();
    // An answer without jobs removes the rows but leaves the four columns standing.
    EXPECT_EQ(window.Titles(), kJobTitles);
    EXPECT_TRUE(window.Cells().empty());

    window.Search(QStringLiteral("31991234567"));
    const Grid cells = window.Cells();
    ASSERT_EQ(cells.size(), SeedJobsOf(QStringLiteral("31991234567")).size());
    for (const QStringList& row : cells) {
        // A row left over from the first search would show its other number here.
        EXPECT_EQ(row[1], QStringLiteral("31991234567"));
    }
}

}  // namespace
