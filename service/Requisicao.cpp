/*
 * Builds each request's address from the base address and the script path, and sends it through
 * the one client the helper owns. Both query forms of GET encode their entries first and then meet
 * in GetWithQuery, which only joins them. Each request sets the User-Agent again, because callers
 * can reach the client and its header values last from call to call.
 */
#include "service/Requisicao.h"

#include "platform/text/UrlEncoding.h"
#include "service/Diretory.h"

namespace {

// Every byte the helper sends is fixed, down to the header order. This
// User-Agent, an old desktop browser's, is one of those bytes and goes out
// as it is; it does not describe this client.
const QString kUserAgent =
    QStringLiteral("Mozilla/5.0 (Windows NT 6.1; WOW64; rv:12.0) Gecko/20100101 Firefox/12.0");
const QString kFormContentType = QStringLiteral("application/x-www-form-urlencoded");

}  // namespace

TRequisicao::TRequisicao() : HTTP(std::make_unique<TIdHTTP>()) {}

TRequisicao::~TRequisicao() = default;

void TRequisicao::PrepareClient() {
    HTTP->Request.UserAgent = kUserAgent;
}

QString TRequisicao::GET(const QString& servico) {
    PrepareClient();
    return HTTP->Get(TDiretory::ServidorWEB() + servico);
}

QString TRequisicao::GET(const QString& servico, const QStringList& paramter) {
    QStringList encoded;
    encoded.reserve(paramter.size());
    for (const QString& entry : paramter) {
        // Encoding comes before joining, so the "?" and "&" put in later stay plain separators.
        encoded.append(FormEncodeEntry(entry));
    }
    return GetWithQuery(servico, encoded);
}

QString TRequisicao::GET(const QString& servico, const QList<TQueryEntry>& entries) {
    QStringList encoded;
    encoded.reserve(entries.size());
    for (const TQueryEntry& entry : entries) {
        encoded.append(FormEncodeEntry(entry.name, entry.value));
    }
    return GetWithQuery(servico, encoded);
}

QString TRequisicao::GetWithQuery(const QString& servico, const QStringList& encodedEntries) {
    PrepareClient();
    QString query;
    for (const QString& entry : encodedEntries) {
        // The text built so far picks the separator: "a=1" and "b=2" give "?a=1&b=2". Even an
        // empty first entry leaves "?" behind, so the next one gets "&".
        query += iif(query.isEmpty(), QStringLiteral("?"), QStringLiteral("&")).toString() + entry;
    }
    return HTTP->Get(TDiretory::ServidorWEB() + servico + query);
}

QString TRequisicao::POST(const QString& servico, const QStringList& paramter) {
    PrepareClient();
    return HTTP->Post(TDiretory::ServidorWEB() + servico, paramter);
}

QString TRequisicao::PUT(const QString& servico, const TStringStream& paramter) {
    PrepareClient();
    HTTP->Request.ContentType = kFormContentType;
    // Nothing is encoded here: the caller's stream must already hold form-encoded text.
    return HTTP->Put(TDiretory::ServidorWEB() + servico, paramter.Bytes());
}

QString TRequisicao::DELETE(const QString& servico) {
    PrepareClient();
    return HTTP->Delete(TDiretory::ServidorWEB() + servico);
}

QVariant TRequisicao::iif(bool condicao, const QVariant& Verdade, const QVariant& Falsidade) {
    return condicao ? Verdade : Falsidade;
}
