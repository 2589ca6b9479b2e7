#pragma once
// Every texture of the process, keyed by full path (or by the key given with an image), plus the asynchronous
// loader.
//
// Asynchronous loading: one worker thread for the whole process takes requests from one FIFO queue; for each it
// reads the file, unscrambles the bytes (ScrambleBytes) and decodes them. Textures are created, added to the cache
// under the file's full path, and the callbacks run on the main thread, in request order, from PumpAsync() (the
// Director calls it once per Tick). A missing or undecodable file gives one log line naming it, and its callback
// still runs, with nullptr, so completion order holds. A file still on its way (FileUtils::ExpectFiles) is waited
// for by the worker, never by the main thread: the loader's progress then follows the files' arrival.
//
// All members except the worker's own code are main-thread only.
//
// Content scale: pictures read from files (AddImage(path) and the asynchronous loader) get the file content scale,
// the pixels per design unit the asset tree was rendered at. The asset build writes it into a one-line file
// (res/content_scale.txt); the application reads it once at launch with LoadContentScaleFile, before any picture
// is loaded, and tools that open the asset tree do the same. Pictures a caller decodes itself (the unscrambling
// paths) take the scale as an argument, so they pass GetFileContentScale() when the bytes came from the tree.

#include "engine/render/Image.h"
#include "engine/render/Texture.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

class TextureCache
{
public:
    static TextureCache& GetInstance();

    // The asset tree's scale file, found through the search paths like any picture.
    static constexpr const char* kContentScaleFile = "content_scale.txt";

    // Resolves strPath through FileUtils, returns the cached texture for the full path or decodes the file (plain,
    // not unscrambled) and caches it. Missing or undecodable: one log line naming the file, nullptr. A picture that
    // failed once (here or in the asynchronous loader) is not read again until RemoveAllTextures: later uses get
    // nullptr without a line, so one fault gives one line however often the picture is used.
    Texture* AddImage(const std::string& strPath);
    // A picture another loader (the game's synchronous unscrambling one) failed to read and has reported, by its
    // full path (or its path when not found): later AddImage calls for it give nullptr without reading the file
    // again or a second line. Main thread, like AddImage.
    void NoteUnreadable(const std::string& strFullPathOrPath) { m_setFailed.insert(strFullPathOrPath); }
    // Caches a texture made from image under strKey (the caller passes a full path when it wants lookups by path
    // to find it). A key already present keeps its texture (pointers held by sprites stay valid) and returns it.
    // fContentScale is the picture's pixels per design unit (see Texture).
    Texture* AddImage(const Image& image, const std::string& strKey, float fContentScale = 1.0f);
    // Exact key first, then the full path FileUtils resolves for it; nullptr when neither is cached.
    Texture* GetTextureForKey(const std::string& strFullPathOrPath) const;

    void AddImageAsync(const std::string& strPath, std::function<void(Texture*)> fnDone);
    // Sets the worker reading and decoding these (scrambled) pictures ahead of their requests, in this order,
    // whenever no request waits and less than a few megabytes of them wait for their requests, so
    // that work the launch does on the main thread before it asks for them overlaps their decoding. Nothing is
    // cached or called back: a later AddImageAsync of the same path takes the decoded picture (or its error)
    // instead of reading the file, and its callback runs in request order as ever. A prefetched path never
    // requested keeps its picture until RemoveAllTextures.
    void PrefetchAsync(const std::vector<std::string>& vecPaths);
    // Delivers every finished request, oldest first, stopping at the first one still being worked on.
    void PumpAsync();
    // Requests made but not yet delivered by PumpAsync.
    size_t GetPendingAsyncCount() const { return m_deqPending.size(); }
    // Blocks until the worker has finished every request made so far and every prefetch it will take now
    // (requests still wait for PumpAsync). Prefetches held back because enough decoded pictures already wait for
    // their requests are not waited for: they may never be taken.
    void WaitForAsyncWork();
    // Delivers every request as the worker finishes it until nothing is pending (callbacks may issue more
    // requests). From inside a callback it only waits for the worker (WaitForAsyncWork). The headless host uses
    // this one (Embedding::FinishLoading) so game time never outruns loading.
    void FinishAsync();

    // Pixels per design unit of pictures loaded from files from now on (textures already cached keep theirs).
    // Anything not finite or not above zero means 1.
    void SetFileContentScale(float fPixelsPerUnit);
    float GetFileContentScale() const { return m_fFileContentScale; }
    // Reads the asset tree's scale file (through FileUtils: a number, '#' lines are comments) and applies it. A
    // missing file means art at one pixel per unit (scale 1, no log line: trees without the file predate it); an
    // unreadable number or one outside (0, 8] gives one log line naming the file and scale 1. Returns the scale.
    float LoadContentScaleFile(const std::string& strPath);
    // Parses the text of such a file; 0 when it holds no usable scale.
    static float ParseContentScale(const std::string& strText);

    // Drops every texture. Sprites must not hold any (tests call it between cases, after the scenes are gone).
    // Pending asynchronous requests are kept.
    void RemoveAllTextures();
    bool RemoveTextureForKey(const std::string& strKey);
    size_t GetTextureCount() const { return m_mapTextures.size(); }
    // The bytes the cached pictures take decoded (RGBA8: four per pixel), what a memory budget is measured by.
    size_t GetDecodedBytes() const;

    // Off (the default): textures keep size and pixels only. Switching on (with a current GLES2 context) uploads
    // every cached texture and every later one; switching off releases the GL names while the context is current.
    void SetGLEnabled(bool bEnabled);
    bool IsGLEnabled() const { return m_bGLEnabled; }

    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

private:
    TextureCache();

    struct WorkItem
    {
        uint64_t nId = 0;
        std::string strPath;
        bool bAlreadyCached = false; // nothing to read: the texture is in the cache at request time
        bool bPrefetch = false;      // decode into m_mapPrefetched, for a request to come
    };
    struct WorkResult
    {
        uint64_t nId = 0;
        std::unique_ptr<Image> pImage;
        std::string strFullPath;
        std::string strError;
    };
    struct Pending
    {
        uint64_t nId = 0;
        std::string strPath;
        std::string strCachedKey; // set when bAlreadyCached
        bool bKnownBad = false;   // the picture failed before: delivered as nullptr, not read again
        float fContentScale = 1.0f; // the file content scale when the request was made
        std::function<void(Texture*)> fnDone;
    };

    Texture* Insert(const std::string& strKey, std::unique_ptr<Texture> pTexture);
    void StartWorker();
    void WorkerMain();

    std::map<std::string, std::unique_ptr<Texture>> m_mapTextures;
    // Pictures that could not be read or decoded (full path, or the name when no file was found); logged once.
    std::set<std::string> m_setFailed;
    bool m_bGLEnabled = false;
    float m_fFileContentScale = 1.0f;

    // Main thread.
    std::deque<Pending> m_deqPending;
    uint64_t m_nNextId = 1;
    bool m_bPumping = false;

    // Shared with the worker, under m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_cvWork;
    std::condition_variable m_cvDone;
    std::deque<WorkItem> m_deqWork;
    std::deque<WorkResult> m_deqResults;
    std::deque<std::string> m_deqPrefetch;             // paths to decode when no request waits
    std::map<std::string, WorkResult> m_mapPrefetched; // by request path; the oldest prefetch of a path wins
    // The decoded bytes waiting in m_mapPrefetched. Prefetching pauses at kPrefetchBytes, so that decoding ahead
    // of the requests overlaps the launch without holding a second copy of every picture at the peak.
    size_t m_nPrefetchedBytes = 0;
    static constexpr size_t kPrefetchBytes = 24u << 20;
    bool m_bWorkerBusy = false;
    bool m_bStop = false;
    std::thread m_thread;
};
