/*
 * Reaches a player by name: one table for the whole program maps opener names to callables, and a
 * loaded form is looked up among the forms. The choice by kind yields the names to pass in.
 */
#include "app/recording/player_link.h"

#include "app/core/forms.h"

#include <QHash>
#include <QMetaObject>

namespace app::recording {

namespace {

QHash<QString, PlayerOpener>& openers()
{
    // Built on first use, so registering works even during static initialisation.
    static QHash<QString, PlayerOpener> table;
    return table;
}

}  // namespace

void setPlayerOpener(const QString& name, PlayerOpener opener)
{
    // An empty function is never stored, so an entry that is found can be called.
    if (opener)
        openers().insert(name, std::move(opener));
    else
        openers().remove(name);
}

bool playerOpenerRegistered(const QString& name)
{
    return openers().contains(name);
}

bool callPlayerOpener(const QString& name)
{
    const auto it = openers().constFind(name);
    if (it == openers().constEnd())
        return false;
    // Copied: an opener may register or remove openers itself.
    const PlayerOpener opener = it.value();
    opener();
    return true;
}

bool redrawPlayerTime(const QString& player)
{
    // The cast gives null both for no form and for a form without RedrawTime.
    auto* form = dynamic_cast<PlayerTimeRedraw*>(core::forms::loaded(player));
    if (!form)
        return false;
    form->RedrawTime();
    return true;
}

void clearPlayerOpeners()
{
    openers().clear();
}

QString waitOpenerOf(int mpegMode)
{
    return QLatin1String(mpegMode != 0 ? kOpenMpegPlaybackWait : kOpenJpegPlaybackWait);
}

QString playerOf(int mpegMode)
{
    return QLatin1String(mpegMode != 0 ? kMpegPlayer : kJpegPlayer);
}

}  // namespace app::recording
