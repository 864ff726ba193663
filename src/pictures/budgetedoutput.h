#pragma once

#include "pictures/imagememorybudget.h"

#include <QByteArray>
#include <QIODevice>

#include <vector>

// Where an encoder writes beside the picture it encodes (a PDF page's JPEG,
// an edited copy's file): in memory as far as the picture budget can spare
// at once, in an unnamed temporary file past that. The picture and its
// encoding together stay within the budget; the encoder neither waits nor
// is refused for its output (a decode waiting its turn comes first, and
// sends the rest to the file). Take the bytes once the picture is freed.
// The file is in the temporary folder: on a system whose /tmp is held in
// memory, a TMPDIR on disk keeps it out of memory. A failed write fails
// every later one and take(). One thread at a time.
namespace zuvo {

class BudgetedOutput : public QIODevice {
public:
    // Open for writing.
    explicit BudgetedOutput(ImageMemoryBudget &budget = ImageMemoryBudget::process());
    ~BudgetedOutput() override;

    // Whether the bytes went to the file.
    bool spilled() const { return m_file >= 0; }
    // Whether a write failed (no temporary file, or no room in its folder):
    // errorString() says why.
    bool failed() const { return m_failed; }
    // Everything written, read back from the file when they went there;
    // closes this output and gives back what it held. Throws
    // std::runtime_error after a failed write or when the file cannot be
    // read, std::bad_alloc.
    QByteArray take();

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override;

private:
    bool spill();
    bool writeToFile(const char *data, qint64 length);
    void giveBack();
    qint64 fail();

    ImageMemoryBudget &m_budget;
    std::vector<QByteArray> m_chunks; // filled to their capacity, each reserved whole
    qint64 m_lastChunkBytes = 0; // what the last chunk was reserved for
    qint64 m_reserved = 0;
    qint64 m_size = 0;
    int m_file = -1;
    bool m_failed = false;
};

} // namespace zuvo
