#include "pdf/detail/write.h"

#include <QByteArray>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

// A full copy of a document that keeps it as compact as it came: streams
// keep their encoded bytes, other objects go into compressed object streams
// (the engine's own writer writes each one out in the clear, which made
// copies of modern files a third larger and more).
namespace zuvo::pdf::detail {
namespace {

// Marks every object the trailer's /Root and /Info reach. A stream's /Length
// is not followed: the copy gets its length written in place. Nothing else is
// kept: an old security handler, old cross-reference and object streams,
// linearisation hints and unused objects are left behind. Throws EngineError.
std::vector<unsigned char> reachableObjects(fz_context *ctx, pdf_document *doc, int count)
{
    std::vector<unsigned char> reached(size_t(count), 0);
    std::vector<int> pending(size_t(count), 0); // each object is queued at most once
    unsigned char *seen = reached.data();
    int *queue = pending.data();
    Caught caught;
    // Direct arrays and dictionaries still to look into, each kept: loading
    // an object may make the engine repair the file and drop its cache.
    pdf_obj **containers = nullptr;
    int containerCap = 0;
    int held = 0;
    pdf_obj *current = nullptr; // the one being looked into
    fz_var(containers);
    fz_var(current);
    fz_var(containerCap);
    fz_var(held);
    fz_try(ctx)
    {
        int queued = 0;
        const auto visit = [&](pdf_obj *value) {
            if (pdf_is_indirect(ctx, value)) {
                const int num = pdf_to_num(ctx, value);
                if (num > 0 && num < count && !seen[num]) {
                    seen[num] = 1;
                    queue[queued++] = num;
                }
            } else if (pdf_is_array(ctx, value) || pdf_is_dict(ctx, value)) {
                if (held == containerCap) {
                    const int grown = containerCap ? containerCap * 2 : 256;
                    containers = static_cast<pdf_obj **>(fz_realloc(ctx, containers, sizeof(pdf_obj *) * size_t(grown)));
                    containerCap = grown;
                }
                containers[held++] = pdf_keep_obj(ctx, value);
            }
        };
        pdf_obj *trailer = pdf_trailer(ctx, doc);
        visit(pdf_dict_get(ctx, trailer, PDF_NAME(Root)));
        visit(pdf_dict_get(ctx, trailer, PDF_NAME(Info)));
        while (queued > 0 || held > 0) {
            if (held > 0) {
                // Its children are only looked at, never loaded, while it is out.
                current = containers[--held];
                if (pdf_is_array(ctx, current)) {
                    const int n = pdf_array_len(ctx, current);
                    for (int i = 0; i < n; ++i)
                        visit(pdf_array_get(ctx, current, i));
                } else {
                    const int n = pdf_dict_len(ctx, current);
                    for (int i = 0; i < n; ++i)
                        visit(pdf_dict_get_val(ctx, current, i));
                }
                pdf_drop_obj(ctx, current);
                current = nullptr;
                continue;
            }
            const int num = queue[--queued];
            pdf_obj *obj = pdf_cache_object(ctx, doc, num)->obj; // borrowed: the cache holds it
            if (pdf_is_stream(ctx, obj) || pdf_obj_num_is_stream(ctx, doc, num)) {
                const int n = pdf_dict_len(ctx, obj);
                for (int i = 0; i < n; ++i) {
                    if (!pdf_name_eq(ctx, pdf_dict_get_key(ctx, obj, i), PDF_NAME(Length)))
                        visit(pdf_dict_get_val(ctx, obj, i));
                }
            } else {
                visit(obj);
            }
        }
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, current);
        while (held > 0)
            pdf_drop_obj(ctx, containers[--held]);
        fz_free(ctx, containers);
    }
    fz_catch(ctx) { caught.record(ctx); }
    if (caught)
        throwCaught(caught, "walk objects");
    return reached;
}

// One object as it is written: its generation, its text (for a stream, its
// dictionary without /Length), and a stream's encoded bytes.
struct ObjectCopy {
    int generation = 0;
    QByteArray text;
    bool isStream = false;
    bool unfiltered = false;     // a stream stored as it is: compressed on the way
    bool ownCryptFilter = false; // a stream this writer cannot carry
    QByteArray streamBytes;
};

bool hasCryptFilter(fz_context *ctx, pdf_obj *filter)
{
    if (pdf_name_eq(ctx, filter, PDF_NAME(Crypt)))
        return true;
    const int n = pdf_array_len(ctx, filter);
    for (int i = 0; i < n; ++i) {
        if (pdf_name_eq(ctx, pdf_array_get(ctx, filter, i), PDF_NAME(Crypt)))
            return true;
    }
    return false;
}

// Throws EngineError.
ObjectCopy copyObject(fz_context *ctx, pdf_document *doc, int num)
{
    Caught caught;
    char *text = nullptr;
    size_t textLength = 0;
    fz_buffer *stream = nullptr;
    pdf_obj *dict = nullptr;
    int generation = 0;
    int isStream = 0;
    int unfiltered = 0;
    int crypt = 0;
    fz_var(text);
    fz_var(stream);
    fz_var(dict);
    fz_var(generation);
    fz_var(isStream);
    fz_var(unfiltered);
    fz_var(crypt);
    fz_try(ctx)
    {
        pdf_xref_entry *entry = pdf_cache_object(ctx, doc, num);
        generation = entry->type == 'n' ? entry->gen : 0;
        pdf_obj *obj = entry->obj;
        isStream = pdf_obj_num_is_stream(ctx, doc, num);
        if (isStream) {
            pdf_obj *filter = pdf_dict_get(ctx, obj, PDF_NAME(Filter));
            crypt = hasCryptFilter(ctx, filter);
            unfiltered = !filter;
            // The encoded bytes, decrypted: the filters stay as they were.
            stream = pdf_load_raw_stream_number(ctx, doc, num);
            dict = pdf_copy_dict(ctx, obj);
            pdf_dict_del(ctx, dict, PDF_NAME(Length));
            if (unfiltered)
                pdf_dict_del(ctx, dict, PDF_NAME(DecodeParms));
            text = pdf_sprint_obj(ctx, nullptr, 0, &textLength, dict, 1, 0);
        } else {
            text = pdf_sprint_obj(ctx, nullptr, 0, &textLength, obj, 1, 0);
        }
    }
    fz_always(ctx) { pdf_drop_obj(ctx, dict); }
    fz_catch(ctx) { caught.record(ctx); }
    auto dropStream = [ctx](fz_buffer *b) { fz_drop_buffer(ctx, b); };
    std::unique_ptr<fz_buffer, decltype(dropStream)> ownedStream(stream, dropStream);
    auto freeText = [ctx](char *t) { fz_free(ctx, t); };
    std::unique_ptr<char, decltype(freeText)> ownedText(text, freeText);
    if (caught)
        throwCaught(caught, "copy object");
    ObjectCopy copy;
    copy.generation = generation;
    copy.text = QByteArray(text, qsizetype(textLength));
    copy.isStream = isStream;
    copy.unfiltered = unfiltered;
    copy.ownCryptFilter = crypt;
    if (stream) {
        unsigned char *data = nullptr;
        const size_t length = fz_buffer_storage(ctx, stream, &data);
        copy.streamBytes = QByteArray(reinterpret_cast<const char *>(data), qsizetype(length));
    }
    return copy;
}

// The trailer entries the copy keeps, as text ("" when absent), and the
// document's version (14 for 1.4). Throws EngineError.
struct TrailerCopy {
    QByteArray root, info, id;
    int version = 17;
};

TrailerCopy copyTrailer(fz_context *ctx, pdf_document *doc)
{
    Caught caught;
    char *parts[3] = {nullptr, nullptr, nullptr};
    size_t lengths[3] = {0, 0, 0};
    int version = 0;
    fz_var(version);
    fz_try(ctx)
    {
        pdf_obj *trailer = pdf_trailer(ctx, doc);
        pdf_obj *keys[3] = {PDF_NAME(Root), PDF_NAME(Info), PDF_NAME(ID)};
        for (int i = 0; i < 3; ++i) {
            pdf_obj *value = pdf_dict_get(ctx, trailer, keys[i]);
            if (value)
                parts[i] = pdf_sprint_obj(ctx, nullptr, 0, &lengths[i], value, 1, 0);
        }
        version = pdf_version(ctx, doc);
    }
    fz_catch(ctx) { caught.record(ctx); }
    TrailerCopy copy;
    for (int i = 0; i < 3; ++i) {
        if (parts[i])
            (i == 0 ? copy.root : i == 1 ? copy.info : copy.id) = QByteArray(parts[i], qsizetype(lengths[i]));
        fz_free(ctx, parts[i]);
    }
    if (caught)
        throwCaught(caught, "copy trailer");
    copy.version = version;
    return copy;
}

// A zlib stream (what /FlateDecode reads): Qt's form without its length prefix.
QByteArray deflated(const QByteArray &data) { return qCompress(data).mid(4); }

void appendBigEndian(QByteArray &out, quint64 value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

} // namespace

std::optional<QByteArray> writeCompact(fz_context *ctx, pdf_document *doc)
{
    constexpr int kPerObjectStream = 100;
    constexpr qsizetype kWorthCompressing = 64;
    int count = 0;
    {
        Caught caught;
        fz_var(count);
        fz_try(ctx) { count = pdf_xref_len(ctx, doc); }
        fz_catch(ctx) { caught.record(ctx); }
        if (caught)
            throwCaught(caught, "count objects");
    }
    const TrailerCopy trailer = copyTrailer(ctx, doc);
    if (trailer.root.isEmpty() || count < 1)
        return std::nullopt;
    const std::vector<unsigned char> reached = reachableObjects(ctx, doc, count);

    // One entry per object number: type 0 free, 1 at an offset, 2 inside an
    // object stream (field 2 its number, field 3 the index there).
    struct XrefEntry {
        int type = 0;
        quint64 field2 = 0;
        int field3 = 0;
    };
    std::vector<XrefEntry> xref(static_cast<size_t>(count));
    xref[0] = {0, 0, 65535};

    const int version = std::max(trailer.version, 15);
    QByteArray out = "%PDF-" + QByteArray::number(version / 10) + '.' + QByteArray::number(version % 10)
                     + "\n%\xE2\xE3\xCF\xD3\n";
    const auto startObject = [&out](int num, int generation) {
        out += QByteArray::number(num) + ' ' + QByteArray::number(generation) + " obj\n";
    };
    std::vector<int> batch; // object numbers packed into the next object stream
    QByteArray batchOffsets;
    QByteArray batchBody;
    const auto flushObjectStream = [&] {
        if (batch.empty())
            return;
        const int num = int(xref.size()); // numbers after the document's own
        for (size_t i = 0; i < batch.size(); ++i)
            xref[size_t(batch[i])] = {2, quint64(num), int(i)};
        xref.push_back({1, quint64(out.size()), 0});
        const QByteArray first = batchOffsets + '\n';
        const QByteArray data = deflated(first + batchBody);
        startObject(num, 0);
        out += "<</Type/ObjStm/N " + QByteArray::number(qsizetype(batch.size())) + "/First "
               + QByteArray::number(first.size()) + "/Filter/FlateDecode/Length " + QByteArray::number(data.size())
               + ">>\nstream\n" + data + "\nendstream\nendobj\n";
        batch.clear();
        batchOffsets.clear();
        batchBody.clear();
    };
    for (int num = 1; num < count; ++num) {
        if (!reached[size_t(num)])
            continue;
        const ObjectCopy copy = copyObject(ctx, doc, num);
        if (copy.ownCryptFilter)
            return std::nullopt;
        if (copy.isStream) {
            QByteArray dict = copy.text;
            if (!dict.endsWith(">>"))
                return std::nullopt;
            QByteArray bytes = copy.streamBytes;
            if (copy.unfiltered && bytes.size() >= kWorthCompressing) {
                bytes = deflated(bytes);
                dict.insert(dict.size() - 2, "/Filter/FlateDecode");
            }
            dict.insert(dict.size() - 2, "/Length " + QByteArray::number(bytes.size()));
            xref[size_t(num)] = {1, quint64(out.size()), copy.generation};
            startObject(num, copy.generation);
            out += dict + "\nstream\n" + bytes + "\nendstream\nendobj\n";
            continue;
        }
        if (copy.generation != 0) { // object streams hold generation 0 only
            xref[size_t(num)] = {1, quint64(out.size()), copy.generation};
            startObject(num, copy.generation);
            out += copy.text + "\nendobj\n";
            continue;
        }
        if (!batch.empty())
            batchOffsets += ' ';
        batchOffsets += QByteArray::number(num) + ' ' + QByteArray::number(batchBody.size());
        batchBody += copy.text + '\n';
        batch.push_back(num);
        if (int(batch.size()) == kPerObjectStream)
            flushObjectStream();
    }
    flushObjectStream();

    // The cross-reference stream, which also carries the trailer.
    const int xrefNumber = int(xref.size());
    const quint64 xrefOffset = quint64(out.size());
    xref.push_back({1, xrefOffset, 0});
    if (xrefOffset > 0xFFFFFFFFull)
        return std::nullopt;
    QByteArray table;
    table.reserve(qsizetype(xref.size()) * 7);
    for (const XrefEntry &entry : xref) {
        appendBigEndian(table, quint64(entry.type), 1);
        appendBigEndian(table, entry.field2, 4);
        appendBigEndian(table, quint64(entry.field3), 2);
    }
    const QByteArray data = deflated(table);
    startObject(xrefNumber, 0);
    out += "<</Type/XRef/Size " + QByteArray::number(qsizetype(xref.size())) + "/W[1 4 2]/Root " + trailer.root;
    if (!trailer.info.isEmpty())
        out += "/Info " + trailer.info;
    if (!trailer.id.isEmpty())
        out += "/ID" + trailer.id;
    out += "/Filter/FlateDecode/Length " + QByteArray::number(data.size()) + ">>\nstream\n" + data
           + "\nendstream\nendobj\nstartxref\n" + QByteArray::number(xrefOffset) + "\n%%EOF\n";
    return out;
}

} // namespace zuvo::pdf::detail
