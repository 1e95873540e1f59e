#pragma once
// Folders in states a user meets: one that cannot be written and a disk that is full.

#include <QString>

namespace testsupport {

// Makes an existing folder unwritable while the object lives: read-only for an ordinary user,
// immutable for root, whom permissions do not stop. ok() is false where the system cannot.
class UnwritableFolder {
public:
    explicit UnwritableFolder(const QString &path);
    ~UnwritableFolder();
    UnwritableFolder(const UnwritableFolder &) = delete;
    UnwritableFolder &operator=(const UnwritableFolder &) = delete;
    bool ok() const { return ok_; }

private:
    bool set(bool on) const;
    QString path_;
    bool root_ = false;
    bool ok_ = false;
};

// A small volume of its own mounted on the existing, empty folder `path` while the object lives,
// to fill a disk without filling the machine's. Needs the right to mount (root); ok() is false
// otherwise.
class SmallVolume {
public:
    SmallVolume(const QString &path, int kilobytes);
    ~SmallVolume();
    SmallVolume(const SmallVolume &) = delete;
    SmallVolume &operator=(const SmallVolume &) = delete;
    bool ok() const { return ok_; }

private:
    QString path_;
    bool ok_ = false;
};

} // namespace testsupport
