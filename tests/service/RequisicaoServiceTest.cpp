// The request helper against the reference job service: every operation
// checked by a following search.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/http/IdException.h"
#include "service/JobService.h"
#include "service/Requisicao.h"
#include "tests/support/FailureText.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ReferenceService.h"

namespace {

// Parses a reply and returns its "rs" array. A reply that is not a JSON object records a failure
// but does not stop the test; the result is then an empty array, so an isEmpty() check alone would
// not reveal the bad reply.
QJsonArray Jobs(const QString& reply) {
    const QJsonDocument document = QJsonDocument::fromJson(reply.toUtf8());
    EXPECT_TRUE(document.isObject()) << reply.toStdString();
    return document.object().value(QStringLiteral("rs")).toArray();
}

// Points the TJobService host at this fixture's own service for one test, then puts the previous
// value back. The constructor body runs once service_ is built, and the destructor body runs
// before it is destroyed, so the host is switched only while service_ exists.
class RequisicaoServiceTest : public testing::Test {
  protected:
    RequisicaoServiceTest() : savedHost_(TJobService::Host()) {
        TJobService::SetHost(service_.Host());
    }
    ~RequisicaoServiceTest() override { TJobService::SetHost(savedHost_); }

    QJsonArray JobsOf(const QString& telefone) {
        return Jobs(requisicao_.GET(QStringLiteral("sJobSMS.php"),
                                    {QStringLiteral("telefone=") + telefone}));
    }

    TReferenceService service_;
    TRequisicao requisicao_;

  private:
    QString savedHost_;
};

TEST_F(RequisicaoServiceTest, GetsWithAndWithoutAList) {
    EXPECT_TRUE(Jobs(requisicao_.GET(QStringLiteral("sJobSMS.php"))).isEmpty());

    const QJsonArray formatted = JobsOf(QStringLiteral("+55 85 98765-4321"));
    // Fatal on purpose: the lines below index element 0, which must exist.
    ASSERT_EQ(formatted.size(), 6) << "plus and blanks reach the service as typed";
    EXPECT_EQ(formatted[0].toObject().value(QStringLiteral("idjob")), QStringLiteral("8"));
    EXPECT_EQ(formatted[0].toObject().value(QStringLiteral("mensagem")).toString(),
              QString::fromUtf8("Fortaleza: sua encomenda chegou à agência dos Correios."))
        << "the UTF-8 reply is read as UTF-8";
    EXPECT_EQ(requisicao_.HTTP->ResponseCode(), 200);
}

TEST_F(RequisicaoServiceTest, PostPutAndDeleteChangeWhatTheNextSearchFinds) {
    const QString telefone = QStringLiteral("11900001111");
    // The &, = and % would break up or alter a form field if sent unescaped, so the equality check
    // after the search covers escaping as well as the accented letters.
    const QString mensagem = QString::fromUtf8("Olá & até amanhã = 100%");
    const QJsonArray created = Jobs(requisicao_.POST(
        QStringLiteral("sJobSMS.php"),
        {QStringLiteral("telefone=") + telefone, QStringLiteral("mensagem=") + mensagem}));
    EXPECT_EQ(requisicao_.HTTP->ResponseCode(), 201);
    ASSERT_EQ(created.size(), 1);
    // toString() yields an empty string for a JSON number, so the later steps depend on idjob
    // arriving as a string.
    const QString idjob = created[0].toObject().value(QStringLiteral("idjob")).toString();

    QJsonArray found = JobsOf(telefone);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].toObject().value(QStringLiteral("mensagem")).toString(), mensagem);
    EXPECT_EQ(found[0].toObject().value(QStringLiteral("status")).toString(), QStringLiteral("P"));

    // PUT takes one ready-made body, with its pairs already joined by &, where POST takes a list
    // of fields.
    TStringStream body(QStringLiteral("idjob=%1&status=E").arg(idjob));
    requisicao_.PUT(QStringLiteral("sJobSMS.php"), body);
    found = JobsOf(telefone);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].toObject().value(QStringLiteral("status")).toString(), QStringLiteral("E"));

    requisicao_.DELETE(QStringLiteral("sJobSMS.php?idjob=") + idjob);
    EXPECT_TRUE(JobsOf(telefone).isEmpty());

    // The same request as the delete above; only the missing job makes it fail.
    const auto failure = ThrownBy<EIdHTTPProtocolException>(
        [&] { requisicao_.DELETE(QStringLiteral("sJobSMS.php?idjob=") + idjob); });
    ASSERT_TRUE(failure) << "a second delete found the job";
    EXPECT_EQ(failure->ErrorCode(), 404);
    EXPECT_TRUE(failure->Message().startsWith(QStringLiteral("HTTP/1.1 404"))) << failure->what();
    EXPECT_TRUE(failure->ErrorMessage().contains(QStringLiteral("\"error\""))) << failure->what();
}

}  // namespace
