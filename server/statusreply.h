#pragma once
// The status request and its reply. The update manager asks with a module list, each module key
// followed by "-_" ("kr8_dm-_kr8_ta-_"), and reads one item per module in the order asked, each
// followed by "__", its fields separated by "-_":
//
//   key -_ package path -_ date text -_ build number -_ package SHA-256 __
//
// The update manager reads the first four fields and checks the downloaded package against the
// fifth; a reader that knows only four ignores it. A build published before hashes were kept (or
// whose hash file holds no hash) is announced with the first four fields only. A module without a
// published build gets an item holding only its key, so the items after it keep their positions.
// The package path is relative to the download address.

#include "names.h"
#include "repository.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace updateserver {

// The keys of a module list, in order: "kr8_dm-_kr8_ta-_" gives kr8_dm and kr8_ta. An empty key
// between two separators is kept (it holds a position); text after the last separator counts as a
// key when it is not empty.
QStringList requestedModules(const QString &moduleList);

// The first field of an item: the key as asked, with a doubled underscore written "_%5F" so that it
// never ends the item early. The update manager does not read this field.
QString keyField(const QString &key);

// One item, with its closing "__".
QString statusItem(const QString &key, const std::optional<PublishedBuild> &build);

// The whole reply to a module list. An empty list is answered with one empty item ("__"): the update
// manager takes a reply without any "__" for an unreachable server, and ignores an item that has no
// module row. What the administrator should hear about the announced builds (a hash file that holds
// no hash) is added to `notes`, once each, when it is given.
QString statusReply(const Repository &repository, const QStringList &keys, QStringList *notes = nullptr);

} // namespace updateserver
