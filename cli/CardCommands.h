#pragma once
// readerctl card ...: the card jobs of the window on the reader named by the link options.
// Each function runs one card subcommand with its own arguments (the subcommand's name
// removed). Results go to stdout (text or --json), the engine's log lines and questions to
// stderr.
#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <initializer_list>
#include <memory>
#include <optional>

#include "Args.h"
#include "Cli.h"
#include "ReaderSession.h"
#include "engine/Verdict.h"

namespace cards {
class CardsPanel;
struct FullCardResult;
} // namespace cards

namespace cli::card {

int Present(Context &ctx);
int Read(Context &ctx);
int Dump(Context &ctx);
int Write(Context &ctx);
int Load(Context &ctx);
int ClientRead(Context &ctx);
int ClientWrite(Context &ctx);
int Admin(Context &ctx);
int LockerReset(Context &ctx);
int Erase(Context &ctx);
int ReaderEncode(Context &ctx);
int ReaderUnencode(Context &ctx);
int ConfigCard(Context &ctx);
int EncodeMf(Context &ctx);
int Watch(Context &ctx);

// The card subcommand's options; a usage error is printed and returned in `exit`.
std::optional<ParsedArgs> Options(Context &ctx, const char *command, std::initializer_list<OptionSpec> specs,
                                  int &exit, int maxPositionals = 0);
// The reader of the link options, its logs and questions on stderr.
class CardSession {
public:
    CardSession(Context &ctx, bool assumeYes);
    // kExitOk when the reader answered; the exit code otherwise (its message printed).
    int open();
    // Opens it and reads the whole card; kExitOk when a card was there (`result` says which
    // blocks were read), the exit code otherwise (its message printed).
    int readWholeCard(cards::FullCardResult &result);
    cards::CardsPanel &cards();
    ReaderSession &session() { return session_; }

private:
    Context logCtx_;
    ReaderSession session_;
};

// The job's French reason on stderr; kExitFailed.
int Fail(Context &ctx, const engine::Verdict &verdict);
// Prints a JSON object (indented) or text on stdout.
void Print(Context &ctx, const QJsonObject &object);
// 16 lines "$00  XX XX ... XX" of a card image.
QString ImageLines(const QByteArray &image);
// {"image": hex, "blocks": [16 hex], "serial": hex}.
QJsonObject ImageJson(const QByteArray &image);

} // namespace cli::card
