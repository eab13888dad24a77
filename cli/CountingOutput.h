#pragma once
// The standard output as a device that counts what went through it: with --json, readerctl
// knows whether the job printed its result before it ended in failure.
#include <QIODevice>

#include <cstdio>

namespace cli {

class CountingOutput : public QIODevice {
public:
    explicit CountingOutput(FILE *file) : file_(file) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

    bool isSequential() const override { return true; }
    qint64 written() const { return written_; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        const size_t n = std::fwrite(data, 1, size_t(size), file_);
        std::fflush(file_);
        written_ += qint64(n);
        return n == size_t(size) ? size : -1;
    }

private:
    FILE *file_;
    qint64 written_ = 0;
};

} // namespace cli
