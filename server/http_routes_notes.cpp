/*
 * Registers the message board endpoints: listing notes, posting a note and replying to one. Both
 * posting handlers pass their fields through readSubmission, so notes and replies obey the same
 * limits before anything reaches NoteStore.
 */
#include "http_routes.h"

#include "note_store.h"

namespace {

// The limits are repeated as numbers in the error texts of readSubmission, so change them
// together.
constexpr int kMaxName = 30;
constexpr int kMaxNoteText = 1000;
const QJsonObject kDone{{"code", 200}};

struct Submission {
    QString account;
    QString name;
    QString text;
};

Submission readSubmission(const ApiRequest &request)
{
    // The name is trimmed before it is measured and stored, so surrounding spaces do not count
    // towards its 30.
    Submission submission{request.text("account"), request.text("name").trimmed(),
                          request.text("text")};
    if (submission.account.size() > 100)
        throw ApiError(400, QStringLiteral("\"account\" is too long"));
    if (submission.name.isEmpty() || submission.name.size() > kMaxName)
        throw ApiError(400, QStringLiteral("\"name\" must be 1 to 30 characters"));
    // Trimming here only detects blank text; the length is taken, and the text stored, with its
    // spaces.
    if (submission.text.trimmed().isEmpty() || submission.text.size() > kMaxNoteText)
        throw ApiError(400, QStringLiteral("\"text\" must be 1 to 1000 characters"));
    return submission;
}

} // namespace

void addNoteRoutes(RouteTable &routes)
{
    routes["/GetNotes"] = [](const ApiRequest &) { return Answer::plainData(NoteStore::notes()); };

    routes["/NoteSubmit"] = [](const ApiRequest &request) {
        const Submission note = readSubmission(request);
        NoteStore::addNote(note.account, note.name, note.text);
        return Answer::topLevel(kDone);
    };

    routes["/ReplyNoteSubmit"] = [](const ApiRequest &request) {
        const Submission reply = readSubmission(request);
        const std::int64_t index = request.integer("index", 0, 9007199254740991LL);
        // The store reports an unknown index by returning false, which becomes a 404.
        if (!NoteStore::addReply(index, reply.account, reply.name, reply.text))
            throw ApiError(404, QStringLiteral("no note with this index"));
        return Answer::topLevel(kDone);
    };
}
