/*
 * Forwards Qt's read activation of a descriptor to a plain callback, through a child
 * QSocketNotifier that Qt deletes together with its owner.
 */
#include "platform/net/read_notifier.h"

#include <QSocketNotifier>

namespace platform::net {

ReadNotifier::ReadNotifier(int fd, std::function<void()> onReadable, QObject* parent)
    : QObject(parent), fd_(fd), onReadable_(std::move(onReadable)),
      notifier_(new QSocketNotifier(fd, QSocketNotifier::Read, this))
{
    connect(notifier_, &QSocketNotifier::activated, this, &ReadNotifier::onActivated);
}

ReadNotifier::~ReadNotifier() = default;

void ReadNotifier::setEnabled(bool enabled)
{
    notifier_->setEnabled(enabled);
}

bool ReadNotifier::isEnabled() const
{
    return notifier_->isEnabled();
}

void ReadNotifier::onActivated()
{
    // Calling an empty std::function would throw std::bad_function_call, so it is skipped.
    if (onReadable_)
        onReadable_();
}

}  // namespace platform::net
