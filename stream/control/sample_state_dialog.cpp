/*
 * Builds a modeless window of read-only fields and fills them with playback statistics. The
 * constructor gives each field an object name, and later calls find the field again by that name
 * instead of through a member pointer, so the names in the constructor and in refresh() must
 * agree. feed() passes the statistics to refresh() and then updates the session text if it
 * changed. Two hooks carry events outward: a click on the log box, and a one-time notice of
 * closing that either the finished signal or the destructor can trigger.
 */
#include "stream/control/sample_state_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace stream::control {

namespace {

// Indexes into the array that refresh() receives, so the order is the array's layout and must not
// be rearranged. The last one, kTickBase, is 9; elements 10 to 15 are not read here.
enum Value : std::size_t {
    kVideoReady,
    kAudioReady,
    kVideoTime,
    kVideoEndTime,
    kAudioTime,
    kAudioEndTime,
    kVideoErrors,
    kAudioErrors,
    kMediaPosition,
    kTickBase,
};

QString number(std::int64_t value)
{
    return QString::number(value);
}

}  // namespace

QString sessionText(const SampleStateFeed& feed)
{
    // The four texts go into one arg() call, which replaces all markers in a single pass; with
    // chained calls a "%2" inside an address would be taken for a marker.
    return QStringLiteral("%1:%2  RTSP:%3  RTP:%4")
        .arg(QString::fromStdString(feed.serverAddress), QString::fromStdString(feed.serverRtspPort),
             QString::fromStdString(feed.clientRtspPort), QString::fromStdString(feed.clientRtpPort));
}

SampleStateDialog::SampleStateDialog(bool logging, Hooks hooks, QWidget* parent)
    : QDialog(parent, Qt::Window), hooks_(std::move(hooks))
{
    setObjectName(QStringLiteral("SampleState"));
    setWindowTitle(QStringLiteral("Sample state"));
    setModal(false);
    // Qt deletes the dialog once it is closed, so it has to be created with new, and a pointer
    // kept to it must be dropped when the closed hook runs.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* grid = new QGridLayout;
    const QString heads[] = {QStringLiteral("Ready"), QStringLiteral("Current sample time"),
                             QStringLiteral("Duration"), QStringLiteral("Deliver Error")};
    for (int column = 0; column < 4; ++column)
        grid->addWidget(new QLabel(heads[column], this), 0, column + 1);
    const char* rows[2][4] = {{"videoReady", "videoTime", "videoDuration", "videoErrors"},
                              {"audioReady", "audioTime", "audioDuration", "audioErrors"}};
    grid->addWidget(new QLabel(QStringLiteral("Video"), this), 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Audio"), this), 2, 0);
    // Row 0 holds the headings and column 0 the row labels, hence the + 1: rows[1][2],
    // "audioDuration", lands in grid row 2, column 3.
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 4; ++column)
            grid->addWidget(addField(QString::fromLatin1(rows[row][column])), row + 1, column + 1);

    // This label is named because refresh() swaps its text between "V-A" and "A-V", and
    // fieldText() can return it.
    auto* difference = new QLabel(QStringLiteral("V-A"), this);
    difference->setObjectName(QStringLiteral("lblDifference"));
    grid->addWidget(difference, 3, 0);
    grid->addWidget(addField(QStringLiteral("difference")), 3, 1);
    const char* positions[][2] = {{"Media position", "mediaPosition"},
                                  {"V-Media position", "videoToMedia"},
                                  {"A-Media position", "audioToMedia"},
                                  {"Tick-Media position", "tickToMedia"}};
    int row = 4;
    for (const auto& [label, name] : positions) {
        grid->addWidget(new QLabel(QString::fromLatin1(label), this), row, 0);
        grid->addWidget(addField(QString::fromLatin1(name)), row, 1);
        ++row;
    }

    auto* frame = new QGroupBox(this);
    auto* frameGrid = new QGridLayout(frame);
    frameGrid->addWidget(new QLabel(QStringLiteral("Reconnect"), frame), 0, 0);
    // addField() creates the field as a child of the dialog, and the frame's layout then moves it
    // under the frame. findChild() searches recursively, so the field is still found by name.
    frameGrid->addWidget(addField(QStringLiteral("reconnect")), 0, 1);
    frameGrid->addWidget(new QLabel(QStringLiteral("Packet loss"), frame), 1, 0);
    frameGrid->addWidget(addField(QStringLiteral("packetLoss")), 1, 1);

    auto* property = new QGridLayout;
    property->addWidget(new QLabel(QStringLiteral("Property:"), this), 0, 0);
    property->addWidget(addField(QStringLiteral("property")), 0, 1);

    chkLog = new QCheckBox(QStringLiteral("Log"), this);
    chkLog->setObjectName(QStringLiteral("chkLog"));
    chkLog->setChecked(logging);
    // A user's click, not the initial state, switches the log.
    connect(chkLog, &QCheckBox::clicked, this, [this](bool on) {
        if (hooks_.logSwitched)
            hooks_.logSwitched(on);
    });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(frame);
    layout->addLayout(property);
    layout->addWidget(chkLog);

    // Closing the dialog is reported here; the destructor covers a dialog that is deleted without
    // finishing, for instance together with its parent.
    connect(this, &QDialog::finished, this, [this] { notifyClosed(); });
}

SampleStateDialog::~SampleStateDialog()
{
    // The closed hook may run from here, so whatever it captures must still be alive when the
    // dialog is destroyed.
    notifyClosed();
}

void SampleStateDialog::notifyClosed()
{
    if (closedTold_)
        return;
    // Set before the hook is called, so a hook that leads back here finds the flag set and does
    // not run a second time.
    closedTold_ = true;
    if (hooks_.closed)
        hooks_.closed();
}

QLineEdit* SampleStateDialog::addField(const QString& name)
{
    auto* field = new QLineEdit(this);
    field->setObjectName(name);
    field->setReadOnly(true);
    return field;
}

QString SampleStateDialog::fieldText(const QString& name) const
{
    // The one name that belongs to a QLabel; the other names are looked up as line edits, and an
    // unknown one gives an empty string.
    if (name == QLatin1String("lblDifference"))
        return findChild<QLabel*>(name)->text();
    const auto* field = findChild<QLineEdit*>(name);
    return field ? field->text() : QString();
}

void SampleStateDialog::refresh(const std::array<std::int32_t, 16>& values, std::uint32_t reconnectCount,
                                std::int32_t lossRate, std::int64_t totalLost, std::uint32_t tickNow)
{
    // The lookup result is used without a null check, so a name passed to show() must be one the
    // constructor gave to addField().
    auto show = [this](const char* name, const QString& text) {
        findChild<QLineEdit*>(QString::fromLatin1(name))->setText(text);
    };
    // Differences are taken in 64 bits: the values are the graph's 32-bit
    // counters and may lie far apart.
    const std::int64_t video = values[kVideoTime];
    const std::int64_t audio = values[kAudioTime];
    show("videoReady", number(values[kVideoReady]));
    show("audioReady", number(values[kAudioReady]));
    show("videoTime", number(video));
    show("audioTime", number(audio));
    // What is shown is the end time minus the current sample time: with an end of 5000 and a
    // current time of 4200 the field reads 800.
    show("videoDuration", number(std::int64_t{values[kVideoEndTime]} - video));
    show("audioDuration", number(std::int64_t{values[kAudioEndTime]} - audio));
    show("videoErrors", number(values[kVideoErrors]));
    show("audioErrors", number(values[kAudioErrors]));
    auto* difference = findChild<QLabel*>(QStringLiteral("lblDifference"));
    // The label names the order of subtraction, so the number is never negative: video 1000 and
    // audio 1040 show "A-V" and 40. Equal times show "A-V" and 0.
    if (audio < video) {
        difference->setText(QStringLiteral("V-A"));
        show("difference", number(video - audio));
    } else {
        difference->setText(QStringLiteral("A-V"));
        show("difference", number(audio - video));
    }

    const std::int32_t position = values[kMediaPosition];
    if (position == -1) {
        // The two differences keep what they showed last.
        show("mediaPosition", QStringLiteral("error"));
    } else {
        show("mediaPosition", number(position));
        show("videoToMedia", number(video - position));
        show("audioToMedia", number(audio - position));
    }
    // Tick counts wrap: the difference is taken modulo 2^32 and shown signed.
    const auto tickBase = static_cast<std::uint32_t>(values[kTickBase]);
    // For example, with a base of 4294967196 (100 before the wrap), tickNow 100 and position 150,
    // the unsigned result is 200 - 150 = 50. A tick count that lags behind the position comes out
    // negative after the cast.
    const auto tickDifference =
        static_cast<std::int32_t>(tickNow - tickBase - static_cast<std::uint32_t>(position));
    show("tickToMedia", number(tickDifference));
    show("reconnect", QString::number(reconnectCount));
    show("packetLoss", QStringLiteral("%1% Total %2").arg(lossRate).arg(totalLost));
    show("property", propertyText_);
}

void SampleStateDialog::setPropertyText(const QString& text)
{
    propertyText_ = text;
    findChild<QLineEdit*>(QStringLiteral("property"))->setText(text);
}

void SampleStateDialog::feed(const graph::GraphStatistics& statistics, const SampleStateFeed& feed,
                             std::uint32_t tickNow)
{
    // refresh() writes the old property text first; a changed text replaces it just below.
    // Comparing with propertyText_ avoids setting the same text again on each call.
    refresh(statistics.dialogValues(), feed.reconnectCount, feed.lossRate, feed.totalLost, tickNow);
    const QString text = sessionText(feed);
    if (text != propertyText_)
        setPropertyText(text);
}

}  // namespace stream::control
