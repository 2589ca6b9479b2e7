#include "engine/render/TextureCache.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Redraw.h"
#include "engine/platform/WorkerThread.h"
#include "engine/render/ImageLoader.h"
#include "engine/store/FileUtils.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace
{
// Far above any screen's density; a scale beyond it is a broken file, not art.
constexpr float kMaxContentScale = 8.0f;
} // namespace

// Built on first use and destroyed at program exit, when the destructor joins the worker.
TextureCache& TextureCache::GetInstance()
{
    static TextureCache s_instance;
    return s_instance;
}

TextureCache::TextureCache()
{
    // The worker reads through FileUtils; touching it first makes it outlive this cache at exit.
    FileUtils::GetInstance();
}

// Stops the worker before the members it uses are destroyed. A picture being decoded is finished
// first, while queued work is thrown away and its callbacks do not run.
TextureCache::~TextureCache()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the lock so that the worker cannot test its wait condition, miss the flag and
        // then sleep through the notify.
        m_bStop = true;
        m_deqWork.clear();
        m_deqPrefetch.clear();
    }
    m_cvWork.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

// Assigning to an occupied key would destroy the texture there and leave its users with a dangling
// pointer, so callers look the key up first. The returned pointer stays good while the entry
// lives, because the map owns the texture through a pointer and does not move the object itself.
Texture* TextureCache::Insert(const std::string& strKey, std::unique_ptr<Texture> pTexture)
{
    if (m_bGLEnabled)
        pTexture->UploadToGL();
    Texture* pRaw = pTexture.get();
    m_mapTextures[strKey] = std::move(pTexture);
    return pRaw;
}

Texture* TextureCache::AddImage(const std::string& strPath)
{
    const std::string strFullPath = FileUtils::GetInstance().FullPathForFilename(strPath);
    if (strFullPath.empty())
    {
        // A picture added under its relative name (AddImage(image, key)) still counts.
        if (Texture* pByKey = GetTextureForKey(strPath))
            return pByKey;
        // Inserting a name already in the set reports false, so the warning appears once per name
        // until RemoveAllTextures empties the set.
        if (m_setFailed.insert(strPath).second)
            LOG_WARN("texture", "cannot load picture '%s': file not found", strPath.c_str());
        return nullptr;
    }
    if (auto it = m_mapTextures.find(strFullPath); it != m_mapTextures.end())
        return it->second.get();
    // A file that failed to decode is not read again on later calls; only RemoveAllTextures
    // forgets the failure.
    if (m_setFailed.count(strFullPath))
        return nullptr;
    ImageLoader::Result result = ImageLoader::DecodeBytes(FileUtils::GetInstance().GetDataFromFile(strFullPath), false);
    if (!result.pImage)
    {
        m_setFailed.insert(strFullPath);
        LOG_WARN("texture", "cannot load picture '%s': %s", strFullPath.c_str(), result.strError.c_str());
        return nullptr;
    }
    auto pTexture = std::make_unique<Texture>(strFullPath, std::move(*result.pImage));
    pTexture->SetContentScale(m_fFileContentScale);
    return Insert(strFullPath, std::move(pTexture));
}

// The key is used exactly as given, with no path lookup. If it is already taken, the existing
// texture is returned and both the new image and its scale are ignored.
Texture* TextureCache::AddImage(const Image& image, const std::string& strKey, float fContentScale)
{
    if (auto it = m_mapTextures.find(strKey); it != m_mapTextures.end())
        return it->second.get();
    if (image.IsEmpty())
    {
        LOG_WARN("texture", "empty picture given for '%s'", strKey.c_str());
        return nullptr;
    }
    auto pTexture = std::make_unique<Texture>(strKey, image);
    pTexture->SetContentScale(fContentScale);
    return Insert(strKey, std::move(pTexture));
}

void TextureCache::SetFileContentScale(float fPixelsPerUnit)
{
    // Affects only pictures requested from now on: existing textures keep their scale, and queued
    // requests carry the one in force when they were made.
    m_fFileContentScale = std::isfinite(fPixelsPerUnit) && fPixelsPerUnit > 0.0f ? fPixelsPerUnit : 1.0f;
}

// The first line that is neither blank nor a # comment decides the result, and later lines are not
// read. Zero means no usable scale: "# art" followed by "1.5" gives 1.5, while "9" gives 0 because
// it is above the limit of 8.
float TextureCache::ParseContentScale(const std::string& strText)
{
    std::istringstream in(strText);
    std::string strLine;
    while (std::getline(in, strLine))
    {
        const size_t nStart = strLine.find_first_not_of(" \t\r");
        if (nStart == std::string::npos || strLine[nStart] == '#')
            continue;
        const char* pBegin = strLine.c_str() + nStart;
        char* pEnd = nullptr;
        const float f = std::strtof(pBegin, &pEnd);
        if (pEnd == pBegin)
            return 0.0f;
        // Only blanks may follow the number: "1.5x" or "1 5" is not a scale.
        for (const char* p = pEnd; *p != '\0'; ++p)
            if (*p != ' ' && *p != '\t' && *p != '\r')
                return 0.0f;
        return std::isfinite(f) && f > 0.0f && f <= kMaxContentScale ? f : 0.0f;
    }
    return 0.0f;
}

// A missing file quietly means scale 1, while a file without a valid scale also logs a warning.
// Either way the previous file scale is replaced.
float TextureCache::LoadContentScaleFile(const std::string& strPath)
{
    FileUtils& files = FileUtils::GetInstance();
    const std::string strFullPath = files.FullPathForFilename(strPath);
    float fScale = 1.0f;
    if (!strFullPath.empty())
    {
        const std::vector<uint8_t> vecData = files.GetDataFromFile(strFullPath);
        const float fRead = ParseContentScale(std::string(vecData.begin(), vecData.end()));
        if (fRead > 0.0f)
            fScale = fRead;
        else
            LOG_WARN("texture", "%s: no content scale in (0, %g]; pictures are taken as one pixel per unit",
                     strFullPath.c_str(), static_cast<double>(kMaxContentScale));
    }
    SetFileContentScale(fScale);
    return fScale;
}

Texture* TextureCache::GetTextureForKey(const std::string& strFullPathOrPath) const
{
    if (auto it = m_mapTextures.find(strFullPathOrPath); it != m_mapTextures.end())
        return it->second.get();
    // A file still on its way has not been loaded under its full path yet: no need to wait for it.
    const std::string strFullPath = FileUtils::GetInstance().FullPathIfDelivered(strFullPathOrPath);
    // The key as given has already been tried, so without a full path there is nothing left to
    // look up.
    if (strFullPath.empty())
        return nullptr;
    auto it = m_mapTextures.find(strFullPath);
    return it == m_mapTextures.end() ? nullptr : it->second.get();
}

// Destroys the texture, so pointers handed out earlier become invalid. The key must match exactly:
// a relative name does not remove a picture stored under its full path.
bool TextureCache::RemoveTextureForKey(const std::string& strKey) { return m_mapTextures.erase(strKey) > 0; }

// Counts four bytes per pixel from the pixel size, whether the pixels are still in memory or
// already in GL: a 100 by 50 picture adds 20000. Widening before the multiplication keeps large
// pictures from overflowing int.
size_t TextureCache::GetDecodedBytes() const
{
    size_t nBytes = 0;
    for (const auto& [strKey, pTexture] : m_mapTextures)
        nBytes += static_cast<size_t>(pTexture->GetPixelWidth()) * static_cast<size_t>(pTexture->GetPixelHeight()) * 4;
    return nBytes;
}

void TextureCache::RemoveAllTextures()
{
    m_mapTextures.clear();
    m_setFailed.clear();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_mapPrefetched.clear();
        m_nPrefetchedBytes = 0;
    }
    // Dropping the prefetched pictures frees their byte budget, so a worker that was holding back
    // prefetches may go on.
    m_cvWork.notify_one();
}

void TextureCache::SetGLEnabled(bool bEnabled)
{
    if (bEnabled == m_bGLEnabled)
        return;
    m_bGLEnabled = bEnabled;
    Redraw::Mark();
    for (auto& [strKey, pTexture] : m_mapTextures)
    {
        if (bEnabled)
            pTexture->UploadToGL();
        else
            pTexture->ReleaseGL();
    }
}

// Called with the mutex held. The thread starts with the first request or prefetch, and a new
// worker waits at the lock until the caller lets go.
void TextureCache::StartWorker()
{
    if (!m_thread.joinable())
        m_thread = std::thread([this] { WorkerMain(); });
}

void TextureCache::WorkerMain()
{
    WorkerThread::Begin("picture-loader");
    for (;;)
    {
        WorkItem item;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_cvWork.wait(lock,
                          [this]
                          {
                              return m_bStop || !m_deqWork.empty() ||
                                     (!m_deqPrefetch.empty() && m_nPrefetchedBytes < kPrefetchBytes);
                          });
            if (m_bStop)
                return;
            // Requests first, so that their textures are made on the main thread while the worker goes on; a
            // request whose prefetch has not started yet reads the file itself and drops that prefetch.
            if (!m_deqWork.empty())
            {
                item = std::move(m_deqWork.front());
                m_deqWork.pop_front();
                if (!item.bAlreadyCached && !m_mapPrefetched.count(item.strPath))
                {
                    const auto it = std::find(m_deqPrefetch.begin(), m_deqPrefetch.end(), item.strPath);
                    if (it != m_deqPrefetch.end()) m_deqPrefetch.erase(it);
                }
            }
            else
            {
                item.strPath = std::move(m_deqPrefetch.front());
                item.bPrefetch = true;
                m_deqPrefetch.pop_front();
                // Prefetched twice: the first picture still waits for its request.
                if (m_mapPrefetched.count(item.strPath))
                {
                    m_cvDone.notify_all();
                    continue;
                }
            }
            m_bWorkerBusy = true;
        }
        WorkResult result;
        result.nId = item.nId;
        bool bTaken = false;
        if (!item.bAlreadyCached && !item.bPrefetch)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto it = m_mapPrefetched.find(item.strPath);
            if (it != m_mapPrefetched.end())
            {
                m_nPrefetchedBytes -= it->second.pImage ? it->second.pImage->GetPixels().size() : 0;
                result.pImage = std::move(it->second.pImage);
                result.strFullPath = std::move(it->second.strFullPath);
                result.strError = std::move(it->second.strError);
                m_mapPrefetched.erase(it);
                bTaken = true;
            }
        }
        if (!item.bAlreadyCached && !bTaken)
        {
            ImageLoader::Result read = ImageLoader::Read(item.strPath, true);
            result.pImage = std::move(read.pImage);
            result.strFullPath = std::move(read.strFullPath);
            result.strError = std::move(read.strError);
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const size_t nBytes = result.pImage ? result.pImage->GetPixels().size() : 0;
            // A prefetch is never a result: it has no request to be delivered to.
            if (item.bPrefetch)
            {
                if (m_mapPrefetched.emplace(item.strPath, std::move(result)).second) m_nPrefetchedBytes += nBytes;
            }
            else
                m_deqResults.push_back(std::move(result));
            m_bWorkerBusy = false;
        }
        m_cvDone.notify_all();
    }
}

void TextureCache::AddImageAsync(const std::string& strPath, std::function<void(Texture*)> fnDone)
{
    Pending pending;
    pending.nId = m_nNextId++;
    pending.strPath = strPath;
    pending.fnDone = std::move(fnDone);
    // Captured now, so changing the file scale before delivery does not alter this picture.
    pending.fContentScale = m_fFileContentScale;

    WorkItem item;
    item.nId = pending.nId;
    item.strPath = strPath;
    // Only the cache is asked here (the worker reads the file, waiting for it if it is still on its way).
    const std::string strFullPath = FileUtils::GetInstance().FullPathIfDelivered(strPath);
    // The key is remembered rather than the texture pointer, since the texture may be removed
    // before the callback runs.
    if (!strFullPath.empty() && m_mapTextures.count(strFullPath))
        pending.strCachedKey = strFullPath;
    else if (m_mapTextures.count(strPath))
        pending.strCachedKey = strPath;
    else
        pending.bKnownBad = m_setFailed.count(strFullPath.empty() ? strPath : strFullPath) > 0;
    // Cached and known bad pictures still travel through the worker's queue, so their callbacks
    // keep their place behind earlier requests and do not run inside this call.
    item.bAlreadyCached = !pending.strCachedKey.empty() || pending.bKnownBad;

    m_deqPending.push_back(std::move(pending));
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_deqWork.push_back(std::move(item));
        StartWorker();
    }
    m_cvWork.notify_one();
}

// Prefetched pictures are stored under the path as written here, so a later AddImageAsync must
// pass the same string to pick them up. AddImage does not look at them.
void TextureCache::PrefetchAsync(const std::vector<std::string>& vecPaths)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_deqPrefetch.insert(m_deqPrefetch.end(), vecPaths.begin(), vecPaths.end());
        StartWorker();
    }
    m_cvWork.notify_one();
}

void TextureCache::PumpAsync()
{
    // A callback that pumps again would deliver out of order; the outer loop picks its results up instead.
    if (m_bPumping)
        return;
    m_bPumping = true;
    for (;;)
    {
        WorkResult result;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_deqResults.empty())
                break;
            result = std::move(m_deqResults.front());
            m_deqResults.pop_front();
        }
        // Pending entries and work items are queued in the same order, so the front entry should
        // carry the id of the oldest result.
        if (m_deqPending.empty() || m_deqPending.front().nId != result.nId)
        {
            // Cannot happen with one FIFO worker; drop the stray result rather than misdeliver it.
            LOG_ERROR("texture", "asynchronous result %llu arrived out of order",
                      static_cast<unsigned long long>(result.nId));
            continue;
        }
        // Taken off the list before the callback runs, because the callback may queue further
        // requests.
        Pending pending = std::move(m_deqPending.front());
        m_deqPending.pop_front();
        Redraw::Mark(); // a picture arrived (or a placeholder stays for good): draw the next frame

        Texture* pTexture = nullptr;
        if (!pending.strCachedKey.empty())
        {
            auto it = m_mapTextures.find(pending.strCachedKey);
            if (it != m_mapTextures.end())
                pTexture = it->second.get();
            else
                LOG_WARN("texture", "picture '%s' left the cache before its load completed", pending.strPath.c_str());
        }
        else if (result.pImage)
        {
            // Another request for the same file may have completed first; keep the texture sprites already hold.
            auto it = m_mapTextures.find(result.strFullPath);
            if (it != m_mapTextures.end())
                pTexture = it->second.get();
            else
            {
                auto pNew = std::make_unique<Texture>(result.strFullPath, std::move(*result.pImage));
                // Uses the scale saved with the request, not the current file scale.
                pNew->SetContentScale(pending.fContentScale);
                pTexture = Insert(result.strFullPath, std::move(pNew));
            }
        }
        else if (!pending.bKnownBad)
        {
            const std::string& strName = result.strFullPath.empty() ? pending.strPath : result.strFullPath;
            if (m_setFailed.insert(strName).second)
                LOG_WARN("texture", "cannot load picture '%s': %s", strName.c_str(), result.strError.c_str());
        }
        // Runs without the mutex, so a callback may call AddImageAsync. It receives null when the
        // picture could not be loaded or has left the cache.
        if (pending.fnDone)
            pending.fnDone(pTexture);
    }
    m_bPumping = false;
}

void TextureCache::WaitForAsyncWork()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Prefetches held back by the budget wait for requests that may never come: not for them.
    m_cvDone.wait(lock,
                  [this] {
                      return m_deqWork.empty() && !m_bWorkerBusy &&
                             (m_deqPrefetch.empty() || m_nPrefetchedBytes >= kPrefetchBytes);
                  });
}

void TextureCache::FinishAsync()
{
    if (m_bPumping)
    {
        // Called from inside a callback: the outer PumpAsync delivers; only the decoding can be waited for.
        WaitForAsyncWork();
        return;
    }
    // Each result is delivered as soon as it is decoded, so texture creation on this thread overlaps the worker's
    // decoding of the next picture instead of following all of it.
    while (!m_deqPending.empty())
    {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // The second condition ends the wait when the request queue is empty and the worker
            // idle, since no result would then come to wake this thread.
            m_cvDone.wait(lock, [this] { return !m_deqResults.empty() || (m_deqWork.empty() && !m_bWorkerBusy); });
            if (m_deqResults.empty())
                break; // nothing more will arrive: do not spin
        }
        PumpAsync();
    }
}
