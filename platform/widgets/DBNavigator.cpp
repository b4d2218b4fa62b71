/*
 * Shows a strip of ten buttons that move through, edit and refresh the table of a data source. A
 * click goes through BtnClick to the table; the button states come back the other way, when the
 * table's events reach Link and it calls UpdateButtons. BtnClick therefore never touches the
 * buttons itself. The button's enum value is the index into the names, the spoken texts, the
 * enabled flags and buttons_, so all of these must keep the same order.
 */
#include "platform/widgets/DBNavigator.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QToolButton>

#include "platform/core/ExceptionGuard.h"
#include "platform/widgets/ConfirmBox.h"

namespace {

// The glyphs, drawn rather than loaded: a 16 x 16 design on a 2x canvas so it
// stays sharp on dense screens. Disabled buttons grey them out by themselves.
QPixmap DrawGlyph(TNavigateBtn button) {
    // The pixmap is 32 x 32 real pixels, and the painter's scale lets the code below use
    // coordinates from 0 to 16.
    constexpr int kScale = 2;
    QPixmap pixmap(16 * kScale, 16 * kScale);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(kScale, kScale);
    const QColor ink(0x20, 0x20, 0x20);
    // The triangle is centred on y = 8 and points towards tipX: right when tipX is greater than
    // baseX, left when it is smaller. For nbFirst the bar covers x 4 to 5.6 and the tip is at 6,
    // which leaves a gap of 0.4.
    const auto triangle = [&](double tipX, double baseX) {
        QPainterPath path;
        path.moveTo(baseX, 3.5);
        path.lineTo(tipX, 8);
        path.lineTo(baseX, 12.5);
        path.closeSubpath();
        p.fillPath(path, ink);
    };
    const auto bar = [&](double x) { p.fillRect(QRectF(x, 3.5, 1.6, 9), ink); };
    switch (button) {
        case nbFirst:
            bar(4);
            triangle(6, 11.5);
            break;
        case nbPrior:
            triangle(5, 10.5);
            break;
        case nbNext:
            triangle(11, 5.5);
            break;
        case nbLast:
            triangle(10, 4.5);
            bar(10.4);
            break;
        case nbInsert:
            p.fillRect(QRectF(3.5, 7.1, 9, 1.8), ink);
            p.fillRect(QRectF(7.1, 3.5, 1.8, 9), ink);
            break;
        case nbDelete:
            p.fillRect(QRectF(3.5, 7.1, 9, 1.8), ink);
            break;
        case nbEdit: {
            QPainterPath path;
            path.moveTo(3.5, 11);
            path.lineTo(8, 5);
            path.lineTo(12.5, 11);
            path.closeSubpath();
            p.fillPath(path, ink);
            break;
        }
        case nbPost:
            p.setPen(QPen(QColor(0x10, 0x70, 0x10), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF({QPointF(3.5, 8.5), QPointF(6.5, 11.5), QPointF(12.5, 4.5)}));
            break;
        case nbCancel:
            p.setPen(QPen(QColor(0x90, 0x10, 0x10), 2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
            p.drawLine(QPointF(11.5, 4.5), QPointF(4.5, 11.5));
            break;
        case nbRefresh: {
            p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::FlatCap));
            // Qt counts angles in sixteenths of a degree, counterclockwise from three o'clock. The
            // arc starts at 100 degrees, just left of the top, and sweeps 290 to end at 30,
            // leaving a gap of 70 degrees at the upper right. The arrow head sits at the start of
            // the arc and points into that gap.
            p.drawArc(QRectF(3.5, 3.5, 9, 9), 100 * 16, 290 * 16);
            QPainterPath head;
            head.moveTo(7.2, 1.6);
            head.lineTo(10.4, 3.6);
            head.lineTo(7.2, 5.8);
            head.closeSubpath();
            p.fillPath(head, ink);
            break;
        }
    }
    // Painting has to end before the pixmap is changed or returned. The pixel ratio is set only
    // now because a painter opened on a pixmap with ratio 2 would apply it on top of scale() and
    // draw at four times the size.
    p.end();
    pixmap.setDevicePixelRatio(kScale);
    return pixmap;
}

// Each glyph is drawn once for all the navigators of the process (the
// application's pixmap cache keeps it, and lets it go with the application).
QIcon Glyph(TNavigateBtn button) {
    // The cache is shared by the whole process, so the key carries a prefix as well as the
    // button's number. The cache may drop entries when it fills up; a miss simply draws the glyph
    // again.
    const QString key = QStringLiteral("smsjobs/navigator/%1").arg(static_cast<int>(button));
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = DrawGlyph(button);
        QPixmapCache::insert(key, pixmap);
    }
    return QIcon(pixmap);
}

}  // namespace

// Passes the table's events on to the navigator that owns it.
class TDBNavigator::Link : public TDataLink {
  public:
    explicit Link(TDBNavigator& navigator) : navigator_(navigator) {}

  protected:
    void DataEvent(const TDataEventInfo& info) override {
        // Buttons follow what has happened, not what is about to.
        if (info.event != TDataEvent::UpdateRecord &&
            info.event != TDataEvent::RowAboutToBeInserted &&
            info.event != TDataEvent::RowAboutToBeRemoved) {
            navigator_.UpdateButtons();
        }
    }

  private:
    TDBNavigator& navigator_;
};

TDBNavigator::TDBNavigator(QWidget* parent)
    : QWidget(parent), link_(std::make_unique<Link>(*this)) {
    static const char* const kNames[kButtonCount] = {
        "nbFirst",  "nbPrior", "nbNext", "nbLast",   "nbInsert",
        "nbDelete", "nbEdit",  "nbPost", "nbCancel", "nbRefresh",
    };
    // The buttons show only glyphs and no hints: a screen reader needs words.
    struct Spoken {
        // These texts hold accented letters and are read as UTF-8, unlike the plain ASCII object
        // names above.
        const char* name;
        const char* description;
    };
    static const Spoken kSpoken[kButtonCount] = {
        {"Primeiro", "Vai para o primeiro registro"},
        {"Anterior", "Vai para o registro anterior"},
        {"Próximo", "Vai para o próximo registro"},
        {"Último", "Vai para o último registro"},
        {"Inserir", "Insere um novo registro"},
        {"Excluir", "Exclui o registro atual, após confirmação"},
        {"Editar", "Edita o registro atual"},
        {"Gravar", "Grava as alterações do registro"},
        {"Cancelar", "Cancela as alterações do registro"},
        {"Atualizar", "Atualiza a exibição dos registros"},
    };
    setAccessibleName(QStringLiteral("Navegador de registros"));
    for (int i = 0; i < kButtonCount; ++i) {
        const auto which = static_cast<TNavigateBtn>(i);
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(kNames[i]));
        button->setAccessibleName(QString::fromUtf8(kSpoken[i].name));
        button->setAccessibleDescription(QString::fromUtf8(kSpoken[i].description));
        button->setIcon(Glyph(which));
        button->setIconSize(QSize(16, 16));
        // A click leaves the keyboard focus where it was, for instance in a grid's cell editor.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRaise(false);
        // The button is captured by value because i moves on. The guard is there because Qt does
        // not support exceptions leaving a slot.
        connect(button, &QToolButton::clicked, this,
                [this, which] { GuardedCall([&] { BtnClick(which); }); });
        buttons_[static_cast<std::size_t>(i)] = button;
    }
    resize(240, 25);
    // A hidden widget gets its resize event only when it is shown, so the first layout is done by
    // hand. Both calls use every entry of buttons_ and must come after the loop.
    LayoutButtons();
    UpdateButtons();
}

// Defined here, where Link is a complete type, as deleting link_ requires.
TDBNavigator::~TDBNavigator() = default;

TDataSource* TDBNavigator::DataSource() const {
    return link_->DataSource();
}

void TDBNavigator::SetDataSource(TDataSource* dataSource) {
    link_->SetDataSource(dataSource);
}

// Does nothing without a table. The table's state is not checked here: clicks are limited by what
// UpdateButtons has enabled.
void TDBNavigator::BtnClick(TNavigateBtn button) {
    TFDMemTable* table = link_->DataSet();
    if (!table) {
        return;
    }
    switch (button) {
        case nbFirst:
            table->First();
            break;
        case nbPrior:
            table->Prior();
            break;
        case nbNext:
            table->Next();
            break;
        case nbLast:
            table->Last();
            break;
        case nbInsert:
            table->Insert();
            break;
        case nbDelete:
            // With confirmDelete_ off the question is skipped and the record is deleted at once.
            if (!confirmDelete_ || ConfirmBox(this, QStringLiteral("Delete record?"))) {
                table->Delete();
            }
            break;
        case nbEdit:
            table->Edit();
            break;
        case nbPost:
            table->Post();
            break;
        case nbCancel:
            table->Cancel();
            break;
        case nbRefresh:
            table->Refresh();
            break;
    }
}

void TDBNavigator::UpdateButtons() {
    const TFDMemTable* table = link_->DataSet();
    // Every flag below depends on this one, so a missing or closed table disables all the buttons
    // and is never asked for its state or position.
    const bool open = table && table->Active();
    const bool editing = open && (table->State() == dsEdit || table->State() == dsInsert);
    const bool up = open && !table->Bof();
    const bool down = open && !table->Eof();
    // For an open table at its beginning, with more records after it and no edit under way, First,
    // Prior, Post and Cancel are off and the rest are on. An open table without records still
    // allows Insert.
    const bool enabled[kButtonCount] = {
        up,                                // nbFirst
        up,                                // nbPrior
        down,                              // nbNext
        down,                              // nbLast
        open,                              // nbInsert
        open && table->RecordCount() > 0,  // nbDelete
        open && !editing,                  // nbEdit
        editing,                           // nbPost
        editing,                           // nbCancel
        open,                              // nbRefresh
    };
    for (int i = 0; i < kButtonCount; ++i) {
        buttons_[static_cast<std::size_t>(i)]->setEnabled(enabled[i]);
    }
}

void TDBNavigator::LayoutButtons() {
    // Spread across the whole width; the pixels that do not divide evenly go
    // one each to the first buttons.
    const int base = width() / kButtonCount;
    // At a width of 247, base is 24 and extra is 7: seven buttons of 25 and three of 24 fill the
    // strip exactly.
    const int extra = width() % kButtonCount;
    int x = 0;
    for (int i = 0; i < kButtonCount; ++i) {
        const int w = base + (i < extra ? 1 : 0);
        buttons_[static_cast<std::size_t>(i)]->setGeometry(x, 0, w, height());
        x += w;
    }
}

void TDBNavigator::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutButtons();
}
