// The request helper: GET, POST, PUT and DELETE of the service scripts under
// the base address, each returning the reply's text. Every failure of the
// client (transport, a status outside 200 to 299, a redirect) leaves as an
// exception; nothing here catches.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

#include "platform/http/IdHTTP.h"
#include "platform/http/StringStream.h"

// A query entry whose name and value stay apart until the query is built.
struct TQueryEntry {
    QString name;
    QString value;
};

class TRequisicao {
  public:
    // Creates the helper and its client, which serves every later call and
    // keeps its cookies, its header values and its open connection.
    TRequisicao();
    ~TRequisicao();
    TRequisicao(const TRequisicao&) = delete;
    TRequisicao& operator=(const TRequisicao&) = delete;

    // The only client; callers read the last status from HTTP->ResponseCode().
    const std::unique_ptr<TIdHTTP> HTTP;

    QString GET(const QString& servico);
    // The query is "?" and the form-encoded entries joined by "&"; an empty
    // list adds no query at all.
    QString GET(const QString& servico, const QStringList& paramter);
    // The same query from entries given as name and value: the wire is
    // that of the texts "name=value".
    QString GET(const QString& servico, const QList<TQueryEntry>& entries);
    // The entries, form-encoded and joined by "&", as the form body.
    QString POST(const QString& servico, const QStringList& paramter);
    // The stream's whole content, wherever its position stands, labelled
    // as a form-encoded body.
    QString PUT(const QString& servico, const TStringStream& paramter);
    QString DELETE(const QString& servico);

    static QVariant iif(bool condicao, const QVariant& Verdade, const QVariant& Falsidade);

  private:
    void PrepareClient();
    // "?" before the first encoded entry, "&" before each later one.
    QString GetWithQuery(const QString& servico, const QStringList& encodedEntries);
};
