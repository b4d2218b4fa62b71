// The reference job service over real HTTP, on each of its stacks: searches in
// both request forms of the client, the JSON it answers, the changes through
// POST, PUT and DELETE, concurrent writers, and an outage of the database.
#include <curl/curl.h>
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUrl>

#include <sys/stat.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/FailureText.h"
#include "tests/support/LoopbackListener.h"
#include "tests/support/PostgresGate.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ReferenceService.h"

// Gives the object as one line for failure messages. QJsonObject keeps its members sorted by key,
// so equal objects print the same text whatever order the service sent them in.
inline std::string Compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}
// Stays outside the unnamed namespace: GoogleTest looks PrintTo up by the type of its argument,
// which for the Qt types means the global namespace. Inside, it would not be found and a failed
// comparison would not show the JSON.
inline void PrintTo(const QJsonObject& object, std::ostream* os) {
    *os << Compact(object);
}
inline void PrintTo(const QJsonArray& array, std::ostream* os) {
    *os << QJsonDocument(array).toJson(QJsonDocument::Compact).toStdString();
}

namespace {

using testing::HasSubstr;

// Compared with the whole header value, so the charset and the spacing count too.
const QByteArray kJsonType = "application/json; charset=utf-8";
const QByteArray kFormType = "application/x-www-form-urlencoded";
// Compared byte by byte, so even a blank inside the JSON would fail.
const QByteArray kNoJobs = R"({"rs":[]})";

// A number and how many sample jobs carry it. The counts below add up to 60 (10 + 9 + 8 + 7 + 7 +
// 7 + 6 + 6), and tests that search a number after a change expect its count plus or minus the
// jobs they added or removed.
struct TSeededPhone {
    const char* telefone;
    int jobs;
};

// The numbers of the sample data; one is stored formatted, blanks and all.
constexpr TSeededPhone kSeeded[] = {
    {"11987654321", 10}, {"21998765432", 9}, {"31991234567", 8}, {"41988776655", 7},
    {"51999887766", 7},  {"61981234567", 7}, {"71992345678", 6}, {"+55 85 98765-4321", 6},
};

// What came back from one request. The status stays 0 when the transfer fails, so a caller's own
// check of the status fails as well.
struct TReply {
    long status = 0;
    QByteArray contentType;
    QByteArray body;
};

// Write callback for libcurl, which may deliver one body in several pieces, so each piece is
// appended. It must return the number of bytes it took; a different number makes libcurl abort the
// transfer.
size_t AppendTo(char* data, size_t size, size_t count, void* target) {
    static_cast<QByteArray*>(target)->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

// One request; a body is sent only when given, from `source` (a local
// address) when given. A transfer failure fails the test.
TReply Send(const char* method, const QString& url, std::optional<QByteArray> body = std::nullopt,
            const QByteArray& contentType = kFormType, const char* source = nullptr) {
    // The smart pointers release the handle and the header list on each way out, including the
    // early return after a failed transfer.
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        throw std::runtime_error("curl_easy_init failed");
    }
    // Goes to libcurl as it stands, with no QUrl in between that could rewrite the escapes a test
    // spells out, such as %00 or a bare plus.
    const QByteArray address = url.toUtf8();
    const QByteArray typeHeader = "Content-Type: " + contentType;
    // libcurl keeps only a pointer to this list, so it has to live until the transfer is over. It
    // is attached only when there is a body.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
        curl_slist_append(nullptr, typeHeader.constData()), curl_slist_free_all);
    TReply reply;
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, address.constData());
    // The asterisk turns proxies off for every host; otherwise a proxy set in the environment
    // could receive the requests meant for loopback.
    curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
    // Replaces only the method word of the request. Whether a body goes out is decided by the
    // options below, so DELETE and GET go without one, and PUT sends its form the way POST does.
    curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method);
    // In seconds: a service that hangs fails the test after a minute and does not block the run.
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, AppendTo);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &reply.body);
    if (source != nullptr) {
        // Sets the local end of the connection, which is the client address the server sees. The
        // allow-list test relies on this to call from 127.0.0.2.
        curl_easy_setopt(handle, CURLOPT_INTERFACE, source);
    }
    if (body) {
        // This option does not copy the data; the parameter outlives the transfer, so the pointer
        // stays valid.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body->constData());
        // Without the size libcurl would measure the body up to its first NUL. A size of 0 is
        // meaningful too: it sends an empty body, as the PUT with its fields in the query does.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(body->size()));
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    }
    const CURLcode result = curl_easy_perform(handle);
    if (result != CURLE_OK) {
        // ADD_FAILURE and not an ASSERT, which can only be used in functions that return nothing.
        // The test goes on with the reply as far as it got.
        ADD_FAILURE() << method << " " << address.toStdString() << ": "
                      << curl_easy_strerror(result);
        return reply;
    }
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &reply.status);
    const char* type = nullptr;
    curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &type);
    // The text belongs to the curl handle, so it is copied here, before the handle is cleaned up.
    // A reply without the header leaves contentType empty.
    reply.contentType = type;
    return reply;
}

// As the main window sends a value: every byte but A-Z a-z 0-9 - . _ ~ escaped.
QByteArray PercentEncoded(const QString& text) {
    // "+55 85 98765-4321" becomes "%2B55%2085%2098765-4321".
    return QUrl::toPercentEncoding(text);
}

// As the request helper sends a value: blanks as "+", only * - . _ and
// alphanumerics kept.
QByteArray FormEncoded(const QString& text) {
    // Blanks and asterisks are left out of the escaping, and the tilde is forced into it. A real
    // plus is already %2B when the blanks turn into "+", so the two cannot be confused: "+55 85"
    // gives "%2B55+85".
    QByteArray encoded = QUrl::toPercentEncoding(text, " *", "~");
    return encoded.replace(' ', '+');
}

QString Phone(const TSeededPhone& seeded) {
    return QString::fromUtf8(seeded.telefone);
}

// The job array of a {"rs":[...]} reply; anything else fails the test.
QJsonArray JobsOf(const TReply& reply) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(reply.body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject() ||
        !document.object().value(QStringLiteral("rs")).isArray()) {
        // The caller carries on with an empty array, so a test has to check the size before it
        // takes an element by position.
        ADD_FAILURE() << "not a job reply: " << reply.body.toStdString();
        return {};
    }
    return document.object().value(QStringLiteral("rs")).toArray();
}

// Builds the job a reply should hold. All four values are strings, idjob included, because a JSON
// number would not compare equal; the order of the members does not matter.
QJsonObject Job(const QString& idjob, const QString& telefone, const QString& mensagem,
                const QString& status) {
    return {{QStringLiteral("idjob"), idjob},
            {QStringLiteral("telefone"), telefone},
            {QStringLiteral("mensagem"), mensagem},
            {QStringLiteral("status"), status}};
}

// Compares idjob as text. A job whose idjob came as a JSON number is not found, since toString
// gives an empty string for it.
std::optional<QJsonObject> FindJob(const QJsonArray& jobs, const QString& idjob) {
    for (const QJsonValue& job : jobs) {
        if (job.toObject().value(QStringLiteral("idjob")).toString() == idjob) {
            return job.toObject();
        }
    }
    return std::nullopt;
}

// Runs its tests once per stack, each against a service of its own started in SetUp, so the
// changes of one test never reach the next. The helpers address that service's script: Get and
// Delete put their fields in the query, Post and Put in a form body. They expect text that is
// already encoded.
class ServiceTest : public testing::TestWithParam<TServiceStack> {
  protected:
    QString Url(const QByteArray& query) const {
        // An empty query gives the bare address without a question mark. Otherwise the query must
        // already be escaped, since it is appended unchanged.
        return query.isEmpty()
                   ? service_->ScriptUrl()
                   : service_->ScriptUrl() + QLatin1Char('?') + QString::fromLatin1(query);
    }
    TReply Get(const QByteArray& query) const { return Send("GET", Url(query)); }
    TReply Search(const QString& telefone) const {
        return Get("Telefone=" + PercentEncoded(telefone));
    }
    TReply Post(const QByteArray& form) const { return Send("POST", Url({}), form); }
    TReply Put(const QByteArray& form) const { return Send("PUT", Url({}), form); }
    TReply Delete(const QByteArray& query) const { return Send("DELETE", Url(query)); }

    // Every seeded phone's reply, to show that a request changed nothing.
    QList<QByteArray> Snapshot() const {
        // One body per entry of kSeeded and in the same order, so position i belongs to
        // kSeeded[i]. Jobs under other numbers are not covered.
        QList<QByteArray> bodies;
        for (const TSeededPhone& seeded : kSeeded) {
            bodies.append(Search(Phone(seeded)).body);
        }
        return bodies;
    }

    void SetUp() override {
        // On a stack that cannot run here this leaves SetUp with a skip or a fatal failure.
        // GoogleTest then does not run the test body, so nothing touches the empty service_.
        SMSJOBS_NEED_STACK(GetParam());
        service_.emplace(GetParam());
    }

    // Empty until SetUp has passed the stack check, because constructing the service starts it and
    // throws when it cannot.
    std::optional<TReferenceService> service_;
};

// The printed name of the stack becomes part of the test name, so a failure tells which stack it
// came from.
INSTANTIATE_TEST_SUITE_P(Stacks, ServiceTest, testing::ValuesIn(kServiceStacks),
                         testing::PrintToStringParamName());

TEST_P(ServiceTest, FindsEachSeededPhoneInBothRequestFormsInIdjobOrder) {
    int total = 0;
    // Collected over all numbers: the sample data as a whole must show each of the three statuses,
    // while a single number need not.
    QSet<QString> statuses;
    for (const TSeededPhone& seeded : kSeeded) {
        SCOPED_TRACE(seeded.telefone);
        const QString phone = Phone(seeded);
        // The main window's "Telefone" (blank as %20) and the request helper's
        // "telefone" (blank as "+") must find the same jobs.
        const TReply reply = Get("Telefone=" + PercentEncoded(phone));
        EXPECT_EQ(Get("telefone=" + FormEncoded(phone)).body, reply.body);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.contentType, kJsonType);

        const QJsonArray jobs = JobsOf(reply);
        EXPECT_EQ(jobs.size(), seeded.jobs);
        // Starts at 0 and each idjob must be greater than the last, which rules out zero, negative
        // and repeated identifiers along with a wrong order.
        qlonglong previous = 0;
        for (const QJsonValue& value : jobs) {
            const QJsonObject job = value.toObject();
            // keys() returns the names sorted, so this is alphabetical order and not the order in
            // the reply. The exact list also rules out extra members.
            EXPECT_EQ(job.keys(), (QStringList{"idjob", "mensagem", "status", "telefone"}));
            for (const QJsonValue& member : job) {
                EXPECT_TRUE(member.isString()) << "in " << Compact(job);
            }
            EXPECT_EQ(job.value("telefone").toString(), phone);
            EXPECT_FALSE(job.value("mensagem").toString().isEmpty());
            // Numeric order: 9 comes before 17, which text order would not give.
            bool isNumber = false;
            const qlonglong idjob = job.value("idjob").toString().toLongLong(&isNumber);
            EXPECT_TRUE(isNumber) << "in " << Compact(job);
            EXPECT_GT(idjob, previous) << "in " << Compact(job);
            previous = idjob;
            statuses.insert(job.value("status").toString());
        }
        total += static_cast<int>(jobs.size());
    }
    EXPECT_EQ(total, 60);
    EXPECT_EQ(statuses, (QSet<QString>{"P", "E", "F"}));
}

TEST_P(ServiceTest, AnswersAnEmptyListWhenNothingMatches) {
    const struct {
        // Already encoded and sent as written. A bare plus means a blank, so "+55+85+98765-4321"
        // asks for " 55 85 98765-4321", which no job has.
        QByteArray query;
        const char* why;
    } cases[] = {
        {"", "no number at all: the request helper with an empty field"},
        {"Telefone=", "empty number: the main window with an empty field"},
        {"telefone=", "empty number in the other spelling"},
        {"Telefone=00000000000", "unknown number"},
        {"Telefone=1198765432", "a prefix of a seeded number"},
        {"Telefone=%2011987654321", "a leading blank is kept, not trimmed"},
        {"telefone=11987654321+", "a trailing blank is kept, not trimmed"},
        {"telefone=+55+85+98765-4321", "an unescaped plus is a blank, not a plus"},
        {"Telefone=5585987654321", "formatting is part of the number"},
        {"Fone=11987654321", "another parameter name"},
        {"Telefone=11987654321'%20OR%20'1'='1", "SQL in the number is only text"},
        {"Telefone=11987654321%00", "a NUL byte, which PostgreSQL text cannot hold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const TReply reply = Get(c.query);
        // A search without a match is a success with an empty list, not a 404.
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.contentType, kJsonType);
        EXPECT_EQ(reply.body, kNoJobs);
    }
}

TEST_P(ServiceTest, SendsTextWholeAsUtf8) {
    const struct {
        QString telefone;
        QString idjob;
        QString mensagem;
    } cases[] = {
        {"11987654321", "41",
         QStringLiteral("Sua encomenda já está a caminho! Previsão de entrega: terça-feira, "
                        "após as 10h. Até logo, José.")},
        {"11987654321", "49", R"(Responda "SIM" para receber ofertas exclusivas da loja.)"},
        {"11987654321", "55",
         QStringLiteral("Caixa d'água: a limpeza do reservatório será feita na segunda-feira.")},
        // Outside the 16-bit range: one character, two UTF-16 code units.
        {"71992345678", "7",
         QStringLiteral("Salvador: o show de axé no Pelourinho começa às 21h! 🎉")},
        // Longer than the client shows: the service still sends all of it.
        {"11987654321", "33",
         QStringLiteral(
             "Prezada cliente, informamos que a manutenção programada da rede elétrica em sua "
             "região acontecerá no próximo sábado, das 8h às 17h. Durante esse período poderá "
             "haver interrupções no fornecimento de energia. Recomendamos desligar os aparelhos "
             "sensíveis da tomada e manter lanternas à mão. Em caso de dúvidas, ligue para a "
             "central de atendimento. Agradecemos a compreensão.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.idjob.toStdString());
        const TReply reply = Search(c.telefone);
        // Accents travel as UTF-8 bytes, not as \u escapes.
        EXPECT_TRUE(reply.body.contains(c.mensagem.toUtf8().replace('"', "\\\"")));
        // Looks at the raw bytes because the parsed text cannot tell: an escape and plain UTF-8
        // parse to the same string.
        EXPECT_FALSE(reply.body.contains("\\u"));
        const std::optional<QJsonObject> job = FindJob(JobsOf(reply), c.idjob);
        ASSERT_TRUE(job.has_value());
        EXPECT_EQ(job->value("mensagem").toString(), c.mensagem);
    }
    // Guards the test data: the last case only shows that long text is sent whole while its
    // message stays longer than 255 units.
    EXPECT_GT(cases[4].mensagem.size(), 255);
}

TEST_P(ServiceTest, PostCreatesAPendingJobAndAnswersIt) {
    const QString phone = QStringLiteral("+55 85 98765-4321");
    // Holds the characters that have a meaning in a form body (&, =, %, +), a line break and
    // accents. One of them left unescaped, or decoded twice, would change or cut the stored text.
    const QString message = QStringLiteral(
        "Olá! Promoção: 2 por 1 & frete grátis = 100% de economia + brinde.\nAté já.");
    const TReply reply =
        Post("telefone=" + FormEncoded(phone) + "&mensagem=" + FormEncoded(message));
    EXPECT_EQ(reply.status, 201);
    EXPECT_EQ(reply.contentType, kJsonType);
    // The sample data ends at job 60, so the first new job is 61. The request names no status; P
    // is what the service gives a new job.
    const QJsonObject expected = Job("61", phone, message, "P");
    EXPECT_EQ(JobsOf(reply), QJsonArray{expected});

    const QJsonArray jobs = JobsOf(Search(phone));
    // Six sample jobs and the new one. This has to be an ASSERT because last() needs an element;
    // the new job comes last as it has the highest idjob.
    ASSERT_EQ(jobs.size(), 7);
    EXPECT_EQ(jobs.last().toObject(), expected);
}

TEST_P(ServiceTest, MessageLimitCountsCharactersNotBytes) {
    const QByteArray form = "telefone=11987654321&mensagem=";
    // In UTF-8 this letter takes two bytes, so 1600 of them are 3200 bytes, and 9600 once escaped.
    // A limit that counted bytes would refuse the text; one letter more, 1601, is refused by the
    // limit on characters.
    const QString longest(1600, QChar(u'ç'));
    EXPECT_EQ(Post(form + FormEncoded(longest)).status, 201);
    EXPECT_EQ(Post(form + FormEncoded(longest + u'ç')).status, 400);
    // Ten sample jobs plus the accepted one; the refused message was not stored.
    EXPECT_EQ(JobsOf(Search("11987654321")).size(), 11);
}

TEST_P(ServiceTest, PutChangesOnlyTheStatusOfOneJob) {
    const QList<QByteArray> before = Snapshot();
    const QString message =
        QStringLiteral("Lembrete: a fatura de março vence amanhã. Evite juros & multas.");
    // Job 25 is pending in the sample data, so the last change restores it.
    for (const char* status : {"E", "F", "P"}) {
        SCOPED_TRACE(status);
        // The whole job is compared, so a PUT that also touched the number or the message would
        // show.
        const QJsonObject expected = Job("25", "11987654321", message, status);
        const TReply reply = Put(QByteArray("idjob=25&status=") + status);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.contentType, kJsonType);
        EXPECT_EQ(JobsOf(reply), QJsonArray{expected});
        // The reply could simply repeat the request; a new search shows that the status was
        // stored. A job that is not found gives an empty optional, which never equals the expected
        // one.
        EXPECT_EQ(FindJob(JobsOf(Search("11987654321")), "25"), expected);
    }
    EXPECT_EQ(Snapshot(), before);
}

TEST_P(ServiceTest, DeleteRemovesTheJobForGood) {
    // The answer to a DELETE is the job as it was before its removal.
    const TReply reply = Delete("idjob=60");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(
        JobsOf(reply),
        QJsonArray{Job("60", "11987654321",
                       QStringLiteral("Pagamento recebido. Obrigado pela preferência!"), "E")});

    const QJsonArray jobs = JobsOf(Search("11987654321"));
    EXPECT_EQ(jobs.size(), 9);
    EXPECT_FALSE(FindJob(jobs, "60").has_value());
    // The same request a second time finds no job, so repeating a DELETE is an error and not a
    // silent success.
    EXPECT_EQ(Delete("idjob=60").status, 404);
    // A removed identifier is never handed out again.
    const QJsonArray created = JobsOf(Post("telefone=11987654321&mensagem=Oi"));
    ASSERT_EQ(created.size(), 1);
    // Job 60 had the last identifier of the sample data. An identifier worked out as the highest
    // remaining one plus one would be 60 again; 61 shows that it is not.
    EXPECT_EQ(created[0].toObject().value("idjob").toString(), "61");
}

TEST_P(ServiceTest, RejectsBadRequestsAndChangesNothing) {
    const QList<QByteArray> before = Snapshot();
    const struct {
        const char* method;
        QByteArray query;
        // No value sends neither a body nor a Content-Type, while an empty string sends an empty
        // body with its type. The PUT with its fields in the query needs the second.
        std::optional<QByteArray> body;
        QByteArray contentType;
        // 400 is for a request that breaks a rule of form, 404 for a well-formed idjob without a
        // job, 405 for the method. So 9999 gives 404, while 01 gives 400 although job 1 exists.
        long status;
        const char* why;
    } cases[] = {
        {"GET", "Telefone[]=11987654321", {}, kFormType, 400, "number given as a list"},
        {"GET", "Telefone=%FF", {}, kFormType, 400, "number not UTF-8"},
        {"GET", "Telefone=" + QByteArray(256, '1'), {}, kFormType, 400, "number too long"},
        {"POST", "", "mensagem=Oi", kFormType, 400, "no telefone"},
        {"POST", "", "telefone=11987654321", kFormType, 400, "no mensagem"},
        {"POST", "", "telefone=&mensagem=Oi", kFormType, 400, "empty telefone"},
        {"POST", "", "telefone=11987654321&mensagem=", kFormType, 400, "empty mensagem"},
        {"POST", "", "telefone=abc&mensagem=Oi", kFormType, 400, "telefone not a number"},
        {"POST", "", "telefone=1234567&mensagem=Oi", kFormType, 400, "seven digits"},
        {"POST", "", "telefone=1234567890123456&mensagem=Oi", kFormType, 400, "sixteen digits"},
        {"POST", "", "telefone[]=11987654321&mensagem=Oi", kFormType, 400, "telefone as a list"},
        {"POST", "", "telefone=11987654321&mensagem=%C3", kFormType, 400, "mensagem not UTF-8"},
        {"POST", "", "telefone=11987654321&mensagem=a%01b", kFormType, 400, "control character"},
        {"POST", "", R"({"telefone":"11987654321","mensagem":"Oi"})", "application/json", 400,
         "JSON body"},
        {"PUT", "", "idjob=1&status=X", kFormType, 400, "unknown status"},
        {"PUT", "", "idjob=1&status=e", kFormType, 400, "status in lower case"},
        {"PUT", "", "idjob=1&status=", kFormType, 400, "empty status"},
        {"PUT", "", "idjob=1", kFormType, 400, "no status"},
        {"PUT", "", "status=E", kFormType, 400, "no idjob"},
        {"PUT", "idjob=1&status=E", "", kFormType, 400, "fields in the query, not the body"},
        {"PUT", "", "idjob=abc&status=E", kFormType, 400, "idjob not a number"},
        {"PUT", "", "idjob=0&status=E", kFormType, 400, "idjob zero"},
        {"PUT", "", "idjob=-1&status=E", kFormType, 400, "idjob negative"},
        {"PUT", "", "idjob=1.5&status=E", kFormType, 400, "idjob fractional"},
        {"PUT", "", "idjob=01&status=E", kFormType, 400, "idjob with a leading zero"},
        {"PUT", "", "idjob=1234567890123456789&status=E", kFormType, 400, "idjob too large"},
        {"PUT", "", R"({"idjob":"1","status":"E"})", "application/json", 400, "JSON body"},
        {"PUT", "", "idjob=9999&status=E", kFormType, 404, "unknown job"},
        {"DELETE", "", {}, kFormType, 400, "no idjob"},
        {"DELETE", "idjob=abc", {}, kFormType, 400, "idjob not a number"},
        {"DELETE", "idjob=9999", {}, kFormType, 404, "unknown job"},
        {"PATCH", "idjob=1", "status=E", kFormType, 405, "method not offered"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.method << " " << c.why);
        const TReply reply = Send(c.method, Url(c.query), c.body, c.contentType);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.contentType, kJsonType);
        // Each refusal must be a JSON object with a non-empty error text, whatever the status.
        const QJsonDocument error = QJsonDocument::fromJson(reply.body);
        EXPECT_TRUE(error.isObject() && !error.object().value("error").toString().isEmpty())
            << reply.body.toStdString();
    }
    // Taken once after all cases; a single one that slipped through and changed a sample number's
    // jobs would show here.
    EXPECT_EQ(Snapshot(), before);
}

TEST_P(ServiceTest, SqlInEveryInputChangesNothing) {
    const QList<QByteArray> before = Snapshot();
    const QByteArray drop = FormEncoded("'); DELETE FROM jobsms; --");
    // A search takes this as a number nobody has and answers the empty list, while the changing
    // requests below check the form of their fields and answer 400.
    EXPECT_EQ(Get("Telefone=" + PercentEncoded("11987654321' OR '1'='1")).body, kNoJobs);
    EXPECT_EQ(Get("telefone=x" + drop).body, kNoJobs);
    EXPECT_EQ(Post("telefone=11987654321" + drop + "&mensagem=Oi").status, 400);
    EXPECT_EQ(Put("idjob=" + FormEncoded("1; DELETE FROM jobsms") + "&status=E").status, 400);
    EXPECT_EQ(Put("idjob=1&status=" + FormEncoded("E' WHERE 1=1; --")).status, 400);
    EXPECT_EQ(Delete("idjob=" + PercentEncoded("1 OR 1=1")).status, 400);
    EXPECT_EQ(Snapshot(), before);

    // A message is free text: it is stored as it came, and only added.
    const QString message = QStringLiteral("'); DELETE FROM jobsms; --");
    const TReply created = Post("telefone=61981234567&mensagem=" + drop);
    EXPECT_EQ(created.status, 201);
    // The message comes back with its quote, brackets and semicolons, so the text was neither run
    // nor altered.
    EXPECT_EQ(JobsOf(created), QJsonArray{Job("61", "61981234567", message, "P")});
    const QList<QByteArray> after = Snapshot();
    for (qsizetype i = 0; i < after.size(); ++i) {
        // The string_view makes this a comparison of characters; two plain char pointers would
        // compare addresses.
        if (kSeeded[i].telefone != std::string_view("61981234567")) {
            EXPECT_EQ(after[i], before[i]) << kSeeded[i].telefone;
        }
    }
    // Seven sample jobs and the one just added.
    EXPECT_EQ(JobsOf(Search("61981234567")).size(), 8);
}

TEST_P(ServiceTest, ServesNothingButTheService) {
    for (const char* path :
         {"/", "/ws/", "/ws/sJobSMS.php/extra", "/ws/sJobSMS.phps", "/ws/sJobSMS.php%00.txt",
          "/router.php", "/lib/JobStore.php", "/bin/install-db.php", "/sql/seed.sql",
          "/sql/schema.pgsql.sql", "/deploy/nginx/allow.conf", "/deploy/php-fpm/smsjobs.conf",
          "/.smsjobs-error/500"}) {
        SCOPED_TRACE(path);
        const TReply reply = Send("GET", "http://" + service_->Host() + path);
        // 400 for the NUL, which nginx refuses before looking for a file.
        EXPECT_TRUE(reply.status == 404 || reply.status == 400) << reply.status;
        // Even for a path that does not exist the answer is the service's JSON and not the web
        // server's own page.
        EXPECT_EQ(reply.contentType, kJsonType);
        // Words that would appear if a file were handed out: the table name from the SQL, the
        // start of a script, directives of the configuration; "<html" would give away a standard
        // error page.
        for (const char* leak : {"jobsms", "<?php", "<html", "allow", "listen"}) {
            EXPECT_THAT(reply.body.toStdString(), testing::Not(HasSubstr(leak)));
        }
    }
}

TEST_P(ServiceTest, RefusesOversizedBodiesAsJson) {
    const QList<QByteArray> before = Snapshot();
    // Far beyond the 1600 characters a message may have. The body below carries the fields of both
    // methods, so one text serves POST and PUT.
    const QByteArray padding(20000, 'a');
    for (const char* method : {"POST", "PUT"}) {
        SCOPED_TRACE(method);
        const TReply reply =
            Send(method, Url({}), "idjob=1&status=E&telefone=11987654321&mensagem=" + padding);
        // The built-in server leaves it to the script (400); nginx stops it first (413).
        EXPECT_TRUE(reply.status == 400 || reply.status == 413) << reply.status;
        EXPECT_EQ(reply.contentType, kJsonType);
        EXPECT_TRUE(QJsonDocument::fromJson(reply.body).object().contains("error"))
            << reply.body.toStdString();
    }
    EXPECT_EQ(Snapshot(), before);
}

TEST_P(ServiceTest, AnOutageOfTheStoreGivesJsonErrorsAndRecovers) {
    const QList<QByteArray> before = Snapshot();
    // Only the database goes away; the web server and the script keep answering. The four requests
    // below are well formed, so their errors can only come from the store.
    service_->SetStoreReachable(false);
    const struct {
        const char* method;
        QByteArray query;
        std::optional<QByteArray> body;
    } requests[] = {
        {"GET", "Telefone=11987654321", {}},
        {"POST", "", "telefone=11987654321&mensagem=Oi"},
        {"PUT", "", "idjob=1&status=F"},
        {"DELETE", "idjob=2", {}},
    };
    // PostgreSQL refuses the connection; the SQLite file is no database.
    const long expected = GetParam() == TServiceStack::NginxPostgres ? 503 : 500;
    const QString password = service_->DatabasePassword();
    for (const auto& r : requests) {
        SCOPED_TRACE(r.method);
        const TReply reply = Send(r.method, Url(r.query), r.body);
        EXPECT_EQ(reply.status, expected);
        EXPECT_EQ(reply.contentType, kJsonType);
        const QJsonDocument error = QJsonDocument::fromJson(reply.body);
        // Exactly one member: an extra field with details of the failure would not pass.
        EXPECT_TRUE(error.isObject() && error.object().keys() == QStringList{"error"})
            << reply.body.toStdString();
        // Nothing of the cause: no driver message, data source, path or trace.
        for (const QString& leak :
             {QStringLiteral("SQLSTATE"), QStringLiteral("PDO"), QStringLiteral("pgsql"),
              QStringLiteral("sqlite"), QStringLiteral("#0"), QStringLiteral(".php"),
              QStringLiteral("<"), service_->DatabasePath()}) {
            EXPECT_FALSE(QString::fromUtf8(reply.body).contains(leak, Qt::CaseInsensitive))
                << leak.toStdString() << " in " << reply.body.toStdString();
        }
    }
    const QString log = service_->Log();
    // The client learns nothing of the cause, so the log is the one place where an operator can
    // find it.
    EXPECT_TRUE(log.contains(QStringLiteral("sJobSMS.php: "))) << "the cause goes to the log";
    // A string contains the empty string by definition, so without this condition a stack that has
    // no password would fail the check.
    if (!password.isEmpty()) {
        EXPECT_FALSE(log.contains(password)) << "the database password is in the log";
    }

    service_->SetStoreReachable(true);
    // The PUT and DELETE sent during the outage must not take effect later. This comes before the
    // POST below, which adds a job on purpose.
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(Post("telefone=11987654321&mensagem=Oi").status, 201);
}

TEST_P(ServiceTest, ConcurrentWritesLoseNoJobAndDuplicateNone) {
    // Eight clients with eight rounds each make 64 jobs. Even rounds are kept and odd ones
    // deleted, so 32 must remain.
    constexpr int kClients = 8;
    constexpr int kJobsEach = 8;
    // Not one of the sample numbers, so a search for it returns the jobs of this test and nothing
    // else.
    const QByteArray phone = "5511900000000";
    struct TCreated {
        QString idjob;
        QString mensagem;
        bool kept;
    };
    // The results of one thread. Each thread writes only to its own element and the test reads
    // them after the join, so no lock is needed.
    struct TClient {
        std::vector<TCreated> created;
        QStringList failures;
    };
    // Has its full size before the first thread starts; growing it later would move the elements
    // the threads hold references to.
    std::vector<TClient> clients(kClients);
    const QList<QByteArray> seededBefore = Snapshot();
    // Job 25 of the sample data, set by every client at once.
    const QSet<QString> contested{QStringLiteral("E"), QStringLiteral("F")};

    // Done on this thread before the others exist, because the set-up that curl_easy_init would
    // otherwise do itself is not thread-safe in every build of libcurl. The call is counted and
    // paired with the cleanup after the join.
    ASSERT_EQ(curl_global_init(CURL_GLOBAL_DEFAULT), CURLE_OK);
    {
        std::vector<std::thread> threads;
        for (int c = 0; c < kClients; ++c) {
            // c is copied because the loop changes it while the thread runs. The rest is taken by
            // reference and outlives the threads, which are joined below.
            threads.emplace_back([&, c] {
                TClient& client = clients[static_cast<size_t>(c)];
                // Notes a wrong status with the body of the reply, so that the test can report
                // each client's failures together after the join.
                auto expect = [&client](const TReply& reply, long status, const char* what) {
                    if (reply.status != status) {
                        client.failures << QStringLiteral("%1: %2 %3")
                                               .arg(what)
                                               .arg(reply.status)
                                               .arg(QString::fromUtf8(reply.body));
                    }
                };
                for (int j = 0; j < kJobsEach; ++j) {
                    const QString message = QStringLiteral("carga %1-%2 ação").arg(c).arg(j);
                    const TReply created =
                        Post("telefone=" + phone + "&mensagem=" + FormEncoded(message));
                    expect(created, 201, "POST");
                    const QJsonArray jobs = JobsOf(created);
                    // Without an idjob there is nothing to change or delete. The round is given
                    // up, and the count of identifiers below then falls short of 64.
                    if (jobs.size() != 1) {
                        continue;
                    }
                    const QString idjob = jobs[0].toObject().value("idjob").toString();
                    const bool kept = j % 2 == 0;
                    // Recorded before the job is deleted, so the identifiers of deleted jobs take
                    // part in the check for duplicates too.
                    client.created.push_back({idjob, message, kept});
                    if (kept) {
                        expect(Put("idjob=" + idjob.toLatin1() + "&status=E"), 200, "PUT");
                    } else {
                        expect(Delete("idjob=" + idjob.toLatin1()), 200, "DELETE");
                    }
                    expect(Search(QString::fromLatin1(phone)), 200, "GET");
                    // Even clients write E and odd ones F to the same row in every round, so the
                    // writers meet on one job as well as on the table.
                    expect(Put(QByteArray("idjob=25&status=") + (c % 2 == 0 ? "E" : "F")), 200,
                           "PUT 25");
                }
            });
        }
        for (std::thread& thread : threads) {
            // A std::thread that is destroyed while still joinable ends the program, so each one
            // is joined before the vector goes out of scope.
            thread.join();
        }
    }
    curl_global_cleanup();

    QSet<QString> ids;
    std::vector<TCreated> kept;
    for (const TClient& client : clients) {
        EXPECT_TRUE(client.failures.isEmpty()) << client.failures.join(u'\n').toStdString();
        for (const TCreated& job : client.created) {
            EXPECT_GT(job.idjob.toLongLong(), 60) << job.idjob.toStdString();
            ids.insert(job.idjob);
            if (job.kept) {
                kept.push_back(job);
            }
        }
    }
    // The set drops repeated values, so it reaches 64 only when each POST gave an identifier of
    // its own.
    EXPECT_EQ(ids.size(), kClients * kJobsEach) << "an identifier was handed out twice";

    // Exactly the kept jobs, each once, in idjob order.
    std::sort(kept.begin(), kept.end(), [](const TCreated& a, const TCreated& b) {
        return a.idjob.toLongLong() < b.idjob.toLongLong();
    });
    QJsonArray expected;
    for (const TCreated& job : kept) {
        // The message names the client and the round, so two jobs whose texts were swapped would
        // not match. E is what the PUT in the kept rounds set.
        expected.append(Job(job.idjob, QString::fromLatin1(phone), job.mensagem, "E"));
    }
    EXPECT_EQ(JobsOf(Search(QString::fromLatin1(phone))), expected);

    const std::optional<QJsonObject> job25 = FindJob(JobsOf(Search("11987654321")), "25");
    ASSERT_TRUE(job25.has_value());
    // Which client wrote last is open, so either value is right; the P of the sample data would
    // mean that all the updates were lost.
    EXPECT_TRUE(contested.contains(job25->value("status").toString()));
    // Every other sample job is as it was.
    QList<QByteArray> seededAfter = Snapshot();
    // mid(1) leaves out the first number, the one job 25 belongs to, since its reply has changed.
    // Its jobs are counted on the next line.
    EXPECT_EQ(seededAfter.mid(1), seededBefore.mid(1));
    EXPECT_EQ(JobsOf(Search("11987654321")).size(), 10);
}

// Only the nginx stack has an allow-list; the built-in server is for one machine.
TEST(NginxStackTest, AnswersOnlyTheAddressesOfTheAllowList) {
    SMSJOBS_NEED_STACK(TServiceStack::NginxPostgres);
    TReferenceService service(TServiceStack::NginxPostgres);
    const QString root = "http://" + service.Host();
    // 127.0.0.2 is loopback too, but not on the default list.
    const char* denied = "127.0.0.2";
    for (const char* path : {"/ws/sJobSMS.php?Telefone=11987654321", "/", "/lib/JobStore.php"}) {
        SCOPED_TRACE(path);
        const TReply reply = Send("GET", root + path, std::nullopt, kFormType, denied);
        // The refusal is the same for the service, for the root and for a script in another
        // folder, although an allowed address gets 404 for the last two. The address is therefore
        // judged before the path.
        EXPECT_EQ(reply.status, 403);
        EXPECT_EQ(reply.contentType, kJsonType);
        EXPECT_EQ(reply.body, R"({"error":"forbidden"})");
    }
    EXPECT_EQ(
        Send("POST", service.ScriptUrl(), "telefone=11987654321&mensagem=Oi", kFormType, denied)
            .status,
        403);
    EXPECT_EQ(
        Send("DELETE", service.ScriptUrl() + "?idjob=1", std::nullopt, kFormType, denied).status,
        403);
    const TReply allowed = Send("GET", service.ScriptUrl() + "?Telefone=11987654321", std::nullopt,
                                kFormType, "127.0.0.1");
    EXPECT_EQ(allowed.status, 200);
    // Job 1 and the job of the POST both belong to this number: had the POST gone through there
    // would be 11, and after the DELETE alone 9.
    EXPECT_EQ(JobsOf(allowed).size(), 10) << "a denied request changed the jobs";
}

// Phone numbers and message texts are personal data: the site's logs hold
// neither, not even when a request fails and PHP says why, and only their
// owner and group may read them.
// Phone numbers and messages are personal data: no log of either stack keeps
// them, while the reason of a failure is still written down.
class ServiceLogTest : public testing::TestWithParam<TServiceStack> {};

INSTANTIATE_TEST_SUITE_P(Stacks, ServiceLogTest, testing::ValuesIn(kServiceStacks),
                         testing::PrintToStringParamName());

TEST_P(ServiceLogTest, LogsHoldNoPhoneNumberNorMessageAndAreNotWorldReadable) {
    SMSJOBS_NEED_STACK(GetParam());
    const bool nginx = GetParam() == TServiceStack::NginxPostgres;
    TReferenceService service(GetParam());
    const QString phone = QStringLiteral("31991234567");
    const QString message = QStringLiteral("Consulta remarcada para amanhã");
    const QByteArray form = "telefone=" + FormEncoded(phone) + "&mensagem=" + FormEncoded(message);
    const QString search = service.ScriptUrl() + "?Telefone=" + PercentEncoded(phone);
    EXPECT_EQ(Send("GET", search).status, 200);
    EXPECT_EQ(Send("POST", service.ScriptUrl(), form).status, 201);
    // A broken store: PHP writes down why (503 on PostgreSQL, 500 for an
    // SQLite file that is not a database).
    service.SetStoreReachable(false);
    // At least 500 covers both stacks, 503 with PostgreSQL and 500 with SQLite.
    EXPECT_GE(Send("GET", search).status, 500);
    EXPECT_GE(Send("POST", service.ScriptUrl(), form).status, 500);
    service.SetStoreReachable(true);

    // Read after successful and failed requests alike, so the lines written for both are searched.
    const QString log = service.Log();
    if (nginx) {
        // The access line shows the path without its query, which is where a search carries the
        // phone number.
        EXPECT_THAT(log.toStdString(), HasSubstr("\"GET /ws/sJobSMS.php HTTP/1.1\" 200"));
    }
    EXPECT_THAT(log.toStdString(), HasSubstr("sJobSMS.php: ")) << "PHP says why";
    // Looks for the plain text, its encoded forms and single words, so a message that was logged
    // in part or in another encoding is found too.
    for (const QString& secret :
         {phone, QString::fromLatin1(PercentEncoded(phone)), message, QStringLiteral("Consulta"),
          QStringLiteral("remarcada"), QString::fromLatin1(FormEncoded(message))}) {
        EXPECT_FALSE(log.contains(secret)) << secret.toStdString() << " in\n" << log.toStdString();
    }
    if (!nginx) {
        return;  // the built-in server's log is the test's own file
    }
    for (const char* name : {"smsjobs.access.log", "smsjobs.error.log"}) {
        SCOPED_TRACE(name);
        struct stat status = {};
        const QString path = service.LogFolder() + QLatin1Char('/') + QLatin1String(name);
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
        // The mask drops the file type and keeps the permission and special bits. 0640 lets the
        // owner read and write and the group read, and gives others nothing.
        EXPECT_EQ(status.st_mode & 07777, 0640u);
    }
}

// The fixture itself: fresh data per instance, loopback only, and a clear
// failure when what it needs is missing.

class ReferenceServiceTest : public testing::TestWithParam<TServiceStack> {};

INSTANTIATE_TEST_SUITE_P(Stacks, ReferenceServiceTest, testing::ValuesIn(kServiceStacks),
                         testing::PrintToStringParamName());

TEST_P(ReferenceServiceTest, EachInstanceStartsFromTheSampleJobs) {
    SMSJOBS_NEED_STACK(GetParam());
    TReferenceService first(GetParam());
    // Both run at the same time, so they need different ports and databases. The DELETE in the
    // first must leave the second with all ten jobs.
    TReferenceService second(GetParam());
    EXPECT_NE(first.Port(), second.Port());
    EXPECT_NE(first.DatabasePath(), second.DatabasePath());
    EXPECT_EQ(Send("DELETE", first.ScriptUrl() + "?idjob=1").status, 200);
    EXPECT_EQ(JobsOf(Send("GET", first.ScriptUrl() + "?Telefone=11987654321")).size(), 9);
    EXPECT_EQ(JobsOf(Send("GET", second.ScriptUrl() + "?Telefone=11987654321")).size(), 10);
}

TEST_P(ReferenceServiceTest, ListensOnLoopbackOnly) {
    SMSJOBS_NEED_STACK(GetParam());
    TReferenceService service(GetParam());
    // The kernel's table writes ports as four upper-case hexadecimal digits: port 8080 is looked
    // for as ":1F90".
    const QString port =
        QStringLiteral(":%1").arg(service.Port(), 4, 16, QLatin1Char('0')).toUpper();
    int listening = 0;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << table;
        for (const QByteArray& line : file.readAll().split('\n')) {
            // Columns: slot, local address:port, remote address:port, state (0A = listening).
            const QList<QByteArray> columns = line.simplified().split(' ');
            // Also passes over the heading, whose fourth column is not 0A, and the empty piece
            // after the last line break, which has too few columns.
            if (columns.size() < 4 || columns[3] != "0A" || !columns[1].endsWith(port.toLatin1())) {
                continue;
            }
            ++listening;
            const QByteArray address = columns[1].left(columns[1].indexOf(':'));
            EXPECT_TRUE(address == "0100007F" || address == "00000000000000000000000001000000")
                << table << ": " << line.toStdString();
        }
    }
    // Without this the test would pass when no line matched the port at all.
    EXPECT_GT(listening, 0);
}

TEST(ReferenceServiceStartTest, FailsWithAClearMessageWithoutPhp) {
    // No check for PostgreSQL here: the message must name PHP for both stacks, even on a machine
    // without a database server.
    for (const TServiceStack stack : kServiceStacks) {
        SCOPED_TRACE(testing::PrintToString(stack));
        const auto failure = ThrownBy<std::runtime_error>(
            [&] { TReferenceService service(stack, QStringLiteral("/nonexistent/php")); });
        ASSERT_TRUE(failure) << "started";
        EXPECT_THAT(failure->what(), HasSubstr("/nonexistent/php"));
        EXPECT_THAT(failure->what(), HasSubstr("php-cli"));
    }
}

// Sets environment variables for one scope, and puts the old values back.
class TScopedEnvironment {
  public:
    // A null value unsets the variable, while an empty one that is not null sets it to nothing.
    // Name each variable once: the old values go back first to last, so the second entry of a
    // repeated name would win.
    TScopedEnvironment(std::initializer_list<std::pair<const char*, QByteArray>> values) {
        for (const auto& [name, value] : values) {
            // The old value is read before the next line changes it.
            saved_.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
            value.isNull() ? qunsetenv(name) : qputenv(name, value);
        }
    }
    ~TScopedEnvironment() {
        for (const TSaved& saved : saved_) {
            saved.wasSet ? qputenv(saved.name, saved.value) : qunsetenv(saved.name);
        }
    }
    // A copy would put the old values back a second time, possibly in the middle of another scope.
    TScopedEnvironment(const TScopedEnvironment&) = delete;
    TScopedEnvironment& operator=(const TScopedEnvironment&) = delete;

  private:
    struct TSaved {
        // Only the pointer is kept, so the name must outlive the object; the callers pass
        // literals.
        const char* name;
        QByteArray value;
        // Tells a variable that was unset from one that was set but empty, so each goes back to
        // what it was.
        bool wasSet;
    };
    std::vector<TSaved> saved_;
};

TEST(ReferenceServiceStartTest, NginxStackFailsLoudlyWithoutADatabaseServer) {
    // Lives to the end of the test, as its port is used as PGPORT in the second part.
    const RefusingPort refusing;
    const QByteArray port = QByteArray::number(refusing.Port());
    {
        // The null array unsets PGHOST, so the start fails on the missing variable and says how to
        // get a server.
        const TScopedEnvironment environment({{"PGHOST", QByteArray()}});
        const auto failure = ThrownBy<std::runtime_error>(
            [] { TReferenceService service(TServiceStack::NginxPostgres); });
        ASSERT_TRUE(failure) << "started";
        EXPECT_THAT(failure->what(), HasSubstr("PGHOST is not set"));
        EXPECT_THAT(failure->what(), HasSubstr("pg_virtualenv"));
    }
    {
        // With PGHOST set the start gets past that check and fails at the connection; the message
        // must then name the port it tried.
        const TScopedEnvironment environment({{"PGHOST", "127.0.0.1"}, {"PGPORT", port}});
        const auto failure = ThrownBy<std::runtime_error>(
            [] { TReferenceService service(TServiceStack::NginxPostgres); });
        ASSERT_TRUE(failure) << "started";
        EXPECT_THAT(failure->what(), HasSubstr("PostgreSQL server"));
        EXPECT_THAT(failure->what(), HasSubstr("PGPORT=" + port.toStdString()));
    }
}

// Without a PostgreSQL server a test of that stack is skipped by hand and
// fails where the variable demands every test; the built-in stack always runs.
TEST(PostgresGateTest, SkipsOrFailsOnlyWhereThereIsNoServer) {
    using Type = testing::TestPartResult::Type;
    const struct {
        TServiceStack stack;
        QByteArray pghost;
        // Only "1" turns a missing server into a failure; unset and "0" both lead to a skip.
        QByteArray require;
        std::optional<Type> outcome;  // none: the test runs on
    } cases[] = {
        {TServiceStack::NginxPostgres, {}, {}, Type::kSkip},
        {TServiceStack::NginxPostgres, {}, "0", Type::kSkip},
        {TServiceStack::NginxPostgres, {}, "1", Type::kFatalFailure},
        {TServiceStack::NginxPostgres, "/tmp", "1", std::nullopt},
        {TServiceStack::BuiltinSqlite, {}, "1", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.stack) + " PGHOST=" + c.pghost.toStdString() +
                     " SMSJOBS_REQUIRE_POSTGRES=" + c.require.toStdString());
        const TScopedEnvironment environment(
            {{"PGHOST", c.pghost}, {"SMSJOBS_REQUIRE_POSTGRES", c.require}});
        testing::TestPartResultArray results;
        bool ranOn = false;
        {
            // Catches the skip or failure that the macro reports, so that it does not count for
            // this test. It has to be gone before the checks below, or their failures would be
            // caught as well.
            const testing::ScopedFakeTestPartResultReporter reporter(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
            // The macro leaves the function it stands in. Inside this lambda, called at once, that
            // ends the lambda alone, and ranOn stays false.
            [&] {
                SMSJOBS_NEED_STACK(c.stack);
                ranOn = true;
            }();
        }
        EXPECT_EQ(ranOn, !c.outcome.has_value());
        if (!c.outcome) {
            EXPECT_EQ(results.size(), 0);
            continue;
        }
        // An ASSERT, because the lines below read the first result, which has to exist.
        ASSERT_EQ(results.size(), 1);
        EXPECT_EQ(results.GetTestPartResult(0).type(), *c.outcome);
        EXPECT_THAT(results.GetTestPartResult(0).message(), HasSubstr("pg_virtualenv -t ctest"));
    }
}

}  // namespace
