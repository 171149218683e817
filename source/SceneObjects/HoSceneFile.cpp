// Reading a scene file into a scene (HoScene::loadSceneFile).
//
// The records of one file are walked in order with a small context: the
// current element, its current sprite-sheet image, the target and declared
// key count of the last track header, the current track, hot-spot polygon
// and group. Every record consumes exactly its fields whether or not it finds
// something to apply them to, so one bad record never disturbs the next.
// Records that cannot apply (no element yet, more polygons than declared, an
// include that is missing or includes itself) are reported with the file and
// line (the byte offset in compiled files) and skipped.
#include "SceneObjects/HoScene.h"

#include "Core/HoMath.h"
#include "Core/HoMessages.h"
#include "Core/HoNameTable.h"
#include "Core/HoResourceManager.h"
#include "Game/Strova.h"
#include "Kit/Base/KResource.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/ESceneElementProperty.h"
#include "SceneObjects/ESceneLoader.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoSceneParts.h"
#include "Script/HoScriptContext.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace {

// Deeper include chains are taken as runaway data.
constexpr size_t kMaxIncludeDepth = 64;
// The smallest record that can add a key: tag word, alternative word, value.
constexpr int32_t kSmallestKeyRecord = 12;

// minimumLength can ask for characters before the suffix: ".ogv" with 5 refuses a bare ".ogv", and
// ".spine" with 8 wants at least two characters in front. A null text never matches, so elements
// without a resource name pass through the callers' tests.
bool endsWith(const char* text, const char* suffix, size_t minimumLength)
{
    if (text == nullptr)
        return false;
    size_t length = std::strlen(text);
    size_t suffixLength = std::strlen(suffix);
    return length >= minimumLength && length >= suffixLength && std::strcmp(text + length - suffixLength, suffix) == 0;
}

// Joins a relative name to a folder; each "../" in the name climbs one
// folder level (never above the folder's first part).
std::string foldPath(std::string folder, std::string name)
{
    // Folder "data/scenes/a" with name "../b/c" becomes "data/scenes" with "b/c", joined as
    // "data/scenes/b/c". A folder with no "/" left stays as it is while the name still loses its
    // "../".
    while (name.find("../") != std::string::npos) {
        size_t slash = folder.rfind('/');
        if (slash != std::string::npos)
            folder.erase(slash);
        name.erase(0, 3);
    }
    return folder + "/" + name;
}

// The record's grammar letter decides which member was filled, so apply must read each field
// through the member that matches its letter.
union RecordField {
    int32_t i;
    float f;
    const char* s;
};

} // namespace

// One reader serves one file. An included file is read by a reader of its own, so when it ends,
// the including file goes on with its own current element, track, polygon and group. The scene and
// the loader are held by reference and must outlive the reader.
class HoSceneFileReader {
public:
    HoSceneFileReader(HoScene& scene, ESceneLoader& loader, const char* folder)
        : scene_(scene), loader_(loader), folder_(folder != nullptr ? folder : "")
    {
    }

    // Stops at the first record that is cut short; what the earlier records built stays in the
    // scene.
    void run()
    {
        while (!loader_.atEnd()) {
            if (!readRecord())
                return;
        }
    }

private:
    // Reads and applies one record; false when the file cannot be read on.
    bool readRecord()
    {
        // Remembered before anything is read, so reports name the start of the record and not the
        // place where reading stopped.
        recordStart_ = loader_.position;
        int32_t tagWord = 0;
        int32_t alternativeWord = 0;
        if (!loader_.readInt(tagWord) || !loader_.readInt(alternativeWord)) {
            report("the record is cut short by the end of the file");
            return false;
        }
        // Only the low byte of each word counts; the upper bytes are ignored.
        char tag = static_cast<char>(tagWord & 0xFF);
        int alternative = alternativeWord & 0xFF;
        std::string letters;
        const char* row = ESceneLoader::grammarRow(tag);
        if (row == nullptr || !ESceneLoader::fieldList(row, alternative, letters)) {
            report("unknown record (tag byte " + std::to_string(tagWord & 0xFF) + ", alternative " +
                   std::to_string(alternative) + "); read as a record without fields");
            // The fields of an unknown record can't be measured, so reading goes on right after
            // its two words. Returning true keeps one strange tag from ending the file.
            return true;
        }
        RecordField fields[ESceneLoader::kMaxFields] = {};
        // The second bound keeps a grammar row with more letters than kMaxFields from writing past
        // the array.
        for (size_t k = 0; k < letters.size() && k < static_cast<size_t>(ESceneLoader::kMaxFields); ++k) {
            bool read = false;
            switch (letters[k]) {
            case 'f':
                read = loader_.readFloat(fields[k].f);
                break;
            case 'i':
                read = loader_.readInt(fields[k].i);
                break;
            // Letters other than 'f' and 'i' are read as strings; a null string means the file
            // ended first.
            default:
                fields[k].s = loader_.readString();
                read = fields[k].s != nullptr;
                break;
            }
            if (!read) {
                report(std::string("the '") + tag + "' record is cut short by the end of the file");
                return false;
            }
        }
        // Reached only when all fields were read, so a record cut short is never half applied.
        apply(tag, alternative, fields);
        return true;
    }

    void report(const std::string& message) const
    {
        HoMessages::reportOnce((loader_.where(recordStart_) + message).c_str());
    }

    // Reports and returns false when no 'O' record has been read in this file. The elements of an
    // including file don't count, since each reader starts with none.
    bool needElement(char tag) const
    {
        if (element_ != nullptr)
            return true;
        report(std::string("the '") + tag + "' record comes before any element; it is ignored");
        return false;
    }

    // image_ is set only for plain pictures. An element with an ".anim" resource leaves it null,
    // so sheet records on such an element are reported and ignored as well.
    bool needImage(char tag) const
    {
        if (!needElement(tag))
            return false;
        if (image_ != nullptr)
            return true;
        report(std::string("the '") + tag + "' record needs a sprite-sheet image ('I' record) first; it is ignored");
        return false;
    }

    // "data/x" for a path without "/", relative to the file's folder.
    std::string inFolder(const char* path) const
    {
        return std::strchr(path, '/') != nullptr ? std::string(path) : folder_ + "/" + path;
    }

    // The indices into f follow the order of the letters in the tag's grammar row. A tag the
    // grammar knows but the switch doesn't handle passes without a message, its fields already
    // consumed.
    void apply(char tag, int alternative, const RecordField* f)
    {
        switch (tag) {
        case 'O':
            declareElement(f[0].s);
            break;
        case 'P':
            if (needElement(tag))
                element_->parentName = internName(f[0].s);
            break;
        case 'I':
            if (needElement(tag))
                setImage(f[0].s);
            break;
        case 'm':
            if (needElement(tag)) {
                // Tests the renderable and not image_, so the blend mode also reaches elements
                // drawn by an animation.
                if (element_->renderable != nullptr)
                    element_->renderable->blendMode = static_cast<int8_t>(f[0].i & 0xFF);
                else
                    report("the 'm' record needs an image ('I' record) first; it is ignored");
            }
            break;
        case 'f':
            if (needImage(tag))
                image_->framesPerSecond = f[0].f;
            break;
        case 's':
            if (needImage(tag))
                image_->startFrame = static_cast<int8_t>(f[0].i & 0xFF);
            break;
        case 'd':
            if (needImage(tag)) {
                // Delays beyond the 16-bit tick count are held at its limits.
                int ticks = roundToInt(static_cast<double>(f[0].f) * 100.0);
                // A delay of 0.25 becomes 25 ticks; 400 would be 40000 and is held at 32767.
                // Without the clamp the narrowing cast could turn a long delay into a negative
                // one.
                image_->delay = static_cast<int16_t>(std::clamp(ticks, -32768, 32767));
            }
            break;
        case 'w':
        case 'h':
            if (needImage(tag)) {
                int8_t cells = gridCells(tag, f[0].f);
                (tag == 'w' ? image_->columns : image_->rows) = cells;
            }
            break;
        case 'W':
            if (needElement(tag))
                element_->width = f[0].f;
            break;
        case 'H':
            if (needElement(tag))
                element_->height = f[0].f;
            break;
        case 'U':
            if (needElement(tag))
                element_->transform.pivotX.setNumber(f[0].f);
            break;
        case 'V':
            if (needElement(tag))
                element_->transform.pivotY.setNumber(f[0].f);
            break;
        case 'q':
            if (needElement(tag))
                declarePolygons(f[0].i);
            break;
        case 'Q':
            if (needElement(tag))
                startPolygon(f[0].i);
            break;
        case 'u':
        case 'v':
            if (needElement(tag))
                setPoint(tag, f[0].f);
            break;
        case 'F':
            if (needElement(tag)) {
                const char* flags = f[0].s;
                // A string shorter than the flag count leaves the remaining flags as they were.
                for (int i = 0; i < kInheritanceFlagCount && flags[i] != 0; ++i)
                    element_->inherit[i] = flags[i] == '1';
                // Depth is switched off after the loop, whatever the string says in its place.
                element_->inherit[kInheritDepth] = false;
            }
            break;
        case 'X':
        case 'Y':
        case 'Z':
        case 'R':
        case 'S':
        case 'A':
        case 'B':
        case 'E':
        case 'r':
        case 'g':
        case 'b':
            // No needElement here: startTrack drops the previous track first and makes that test
            // itself.
            startTrack(tag, f[0].i);
            break;
        case 'K':
            // Alternative 0 carries a time and a value; the others carry only a value, which
            // counts as a key at time 0.
            addKey(alternative == 0 ? f[0].i : 0, alternative == 0 ? f[1].f : f[0].f);
            break;
        case 't':
            if (needElement(tag))
                element_->textKey.setText(internName(f[0].s));
            break;
        case 'G':
            if (needElement(tag))
                setTextStyle(f);
            break;
        case 'p':
            if (needElement(tag)) {
                element_->parallaxFactor = f[0].f;
                element_->parallaxXOn = f[1].i;
                element_->parallaxYOn = f[2].i;
                element_->parallaxSmoothing = f[3].f;
            }
            break;
        case 'T':
            if (needElement(tag))
                setWaveGrid(f);
            break;
        case 'D':
            if (needElement(tag))
                setSwing(f);
            break;
        case 'C':
            startGroup(alternative, f);
            break;
        case 'c':
            addMember(f[0].s);
            break;
        case 'L':
            include(f[0].s);
            break;
        default:
            break;
        }
    }

    // Everything that belongs to the previous element is reset here, so later records can't reach
    // back into it. group_ is left alone: a new element doesn't end the current group.
    void declareElement(const char* sceneText)
    {
        ESceneElement* element = scene_.newElement();
        element->initFromSceneName(&scene_, sceneText);
        scene_.elements().add(element);
        element_ = element;
        image_ = nullptr;
        target_ = nullptr;
        declaredKeys_ = 0;
        track_ = nullptr;
        polygon_ = nullptr;
        polygonDropped_ = false;
        polygonIndex_ = 0;
        pointIndex_ = 0;

        // Scripts reach the element as "$name".
        if (scene_.script != nullptr) {
            // The name is cut to the length limit before the look-up, so two long names with the
            // same beginning share one variable, which then holds the element declared last.
            std::string variable = std::string("$") + std::string(element->name).substr(0, ESceneElement::kMaxVariableNameLength);
            // The scene file makes these again at every load: not saved.
            if (HoScriptVariable* found = scene_.script->getVariable(variable.c_str()); found && found->value) {
                found->value->setElement(element);
                found->saved = false;
            }
        }

        const char* resource = element->resourceName;
        if (endsWith(resource, ".ogv", 5) || endsWith(resource, ".mp4", 5)) {
            // The scene's own folder first, then the movies folder.
            std::string path = folder_ + "/" + resource;
            const KResourceFileInfo info = KResource::getFileInfo(path);
            // An empty file counts as missing, so it too sends the search to the movies folder.
            if (!info.exists || info.size == 0)
                path = "data/movies/" + std::string(resource).substr(0, 255);
            if (Strova* engine = Strova::instance())
                element->video = engine->resources().getVideo(path.c_str());
            element->active.setNumber(1.0f);
        } else if (endsWith(resource, ".spine", 8)) {
            // Elements with a nonzero index share one skeleton: the last three characters of the
            // name are dropped. With index 2, "hero_02" becomes "hero" and loads
            // "data/spine/hero/hero.atlas" and "hero.json" beside it. Names shorter than three
            // characters are kept whole.
            std::string base = std::string(element->name).substr(0, 99);
            if (element->index.numberOr(0.0f) != 0.0f && base.size() >= 3)
                base.resize(base.size() - 3);
            std::string spineFolder = "data/spine/" + base + "/" + base;
            element->setSpine(new SpineAnimation(spineFolder + ".atlas", spineFolder + ".json", scene_.name));
        } else if (endsWith(resource, ".shader", 9)) {
            // The description is found by the element's name; the resource name only tells that it
            // is a shader.
            std::string description = std::string("data/shaders/") + element->name + ".shader";
            // A shader that cannot be used is reported by its load; the
            // element then draws plainly.
            HoShader* shader = new HoShader();
            // The element gets the shader only after a successful load. A failed one was never
            // handed over, so it is deleted here.
            if (shader->load(description.c_str(), element))
                element->setShader(shader);
            else
                delete shader;
        }
    }

    // For an ".anim" element the definition named by the resource is loaded and the record's own
    // path is not used. Otherwise the path becomes a picture, which also becomes the target of the
    // sheet records that follow.
    void setImage(const char* text)
    {
        std::string path = inFolder(text);
        if (endsWith(element_->resourceName, ".anim", 6)) {
            HoAnimatedImage* animation = scene_.newAnimatedImage();
            animation->loadDefinition(folder_.c_str(), element_->resourceName);
            element_->renderable = animation;
            // Cleared so that sheet records after this one don't change a picture set by an
            // earlier 'I' record.
            image_ = nullptr;
            return;
        }
        HoSceneImage* image = scene_.newSceneImage();
        image->setImage(path.c_str());
        element_->renderable = image;
        image_ = image;
        // Checked after the image is attached, so the records for the sheet, the blend mode and
        // the delay still have something to apply to when the picture is missing.
        if (!pictureExists(path))
            report("the picture " + path + " of element " + element_->name + " does not exist; it draws nothing");
    }

    // A picture file of the data folder or the archives, or a region of an atlas.
    static bool pictureExists(const std::string& path)
    {
        // The file is tried first; the atlases are asked only when there is none, and without an
        // engine there are no atlases to ask.
        if (KResource::getFileInfo(path).exists)
            return true;
        Strova* engine = Strova::instance();
        return engine != nullptr && engine->findAtlasTextureInfo(internName(path.c_str())) != nullptr;
    }

    // Columns or rows from the cell fraction 1 / n. A fraction of 0 or less
    // is one cell; counts beyond the 8-bit field are held at its limit, so a
    // sheet never has 0 or a negative number of cells.
    int8_t gridCells(char tag, float fraction) const
    {
        if (fraction <= 0.0f)
            return 1;
        // A fraction of 0.25 gives 4 cells, and 0.333 gives 1 / 0.333 = 3.003, rounded to 3. A
        // fraction of 0.005 gives 200, which is reported and held at 127; 3.0 rounds to 0 cells
        // and is raised to 1.
        int cells = roundToInt(1.0 / static_cast<double>(fraction));
        if (cells < 1 || cells > 127) {
            report(std::string("the '") + tag + "' record gives " + std::to_string(cells) +
                   " cells; the sheet takes 1 to 127");
            return static_cast<int8_t>(std::clamp(cells, 1, 127));
        }
        return static_cast<int8_t>(cells);
    }

    // A count read from the file, limited to 0 .. limit; a negative count
    // allocates nothing.
    int checkedCount(char tag, int32_t count, int limit) const
    {
        if (count < 0) {
            report(std::string("the '") + tag + "' record has the negative count " + std::to_string(count) +
                   "; 0 is used");
            return 0;
        }
        if (count > limit) {
            report(std::string("the '") + tag + "' record has the count " + std::to_string(count) + "; at most " +
                   std::to_string(limit) + " are kept");
            return limit;
        }
        return count;
    }

    // A second 'q' record for the same element replaces its polygons and starts counting from the
    // first again.
    void declarePolygons(int32_t count)
    {
        int polygons = checkedCount('q', count, 100);
        element_->hotspots = polygons > 0 ? scene_.newHotspots(polygons) : nullptr;
        // The count follows the array, not the record, so startPolygon's bound never lets it index
        // a null array.
        element_->hotspotCount = element_->hotspots != nullptr ? polygons : 0;
        polygonIndex_ = 0;
        polygon_ = nullptr;
        polygonDropped_ = false;
    }

    void startPolygon(int32_t count)
    {
        // Also catches a 'Q' without any 'q' before it as long as the element's count is 0.
        if (polygonIndex_ >= element_->hotspotCount) {
            report("more polygons than the 'q' record declared; this one is dropped with its points");
            polygon_ = nullptr;
            polygonDropped_ = true;
            return;
        }
        polygonDropped_ = false;
        // The slot is taken even when the count turns out negative, so the polygons after it keep
        // their places.
        polygon_ = &element_->hotspots[polygonIndex_++];
        pointIndex_ = 0;
        // Such a polygon stays without points, and each 'u' or 'v' that follows it is reported by
        // setPoint. The call to checkedCount is made for its message only.
        if (count < 0) {
            checkedCount('Q', count, ESceneElementHotspot::kMaxPoints);
            polygon_->pointCount = 0;
            polygon_->points = nullptr;
            return;
        }
        polygon_->pointCount = checkedCount('Q', count, ESceneElementHotspot::kMaxPoints);
        // One point more closes the polygon once the element is finished.
        polygon_->points = scene_.newPoints(polygon_->pointCount + 1);
    }

    // Points come as pairs, 'u' before 'v': 'u' sets x and stays on the point, 'v' sets y and
    // moves to the next. A point without its 'v' is overwritten by the next 'u'. The extra closing
    // point is beyond pointCount, so it is never set here.
    void setPoint(char tag, float value)
    {
        if (polygonDropped_)
            return;  // reported with its polygon
        if (polygon_ == nullptr || polygon_->points == nullptr || pointIndex_ >= polygon_->pointCount) {
            report(std::string("the '") + tag + "' record has no polygon point left to set; it is ignored");
            return;
        }
        if (tag == 'u') {
            polygon_->points[pointIndex_].x = value;
        } else {
            // Files write y growing upward.
            polygon_->points[pointIndex_].y = -value;
            ++pointIndex_;
        }
    }

    // Opens the value that the next 'K' records write to. The old target and track are dropped
    // before the element test, so keys after a refused header can't land in an earlier value.
    void startTrack(char tag, int32_t keyCount)
    {
        target_ = nullptr;
        track_ = nullptr;
        declaredKeys_ = keyCount;
        // Files give red, green and blue from 0 to 255 and the element takes them as fractions:
        // 255 becomes 1.0 and 51 becomes 0.2. Other tracks, 'B' included, keep their numbers.
        valueScale_ = tag == 'r' || tag == 'g' || tag == 'b' ? 1.0f / 255.0f : 1.0f;
        if (!needElement(tag))
            return;
        ESceneElement& e = *element_;
        switch (tag) {
        case 'X': target_ = &e.x; break;
        case 'Y': target_ = &e.y; break;
        case 'Z': target_ = &e.z; break;
        case 'R': target_ = &e.sx; break;
        case 'S': target_ = &e.sy; break;
        case 'A': target_ = &e.angle; break;
        case 'B': target_ = &e.a; break;
        case 'E': target_ = &e.speed; break;
        case 'r': target_ = &e.r; break;
        case 'g': target_ = &e.g; break;
        default: target_ = &e.b; break;
        }
        // One key is a constant: addKey stores it through target_ and no track is needed.
        if (keyCount <= 1)
            return;
        // No more keys can follow than the rest of the file can hold.
        int32_t room = (loader_.size() - loader_.position) / kSmallestKeyRecord;
        // With 120 bytes left, at most 120 / 12 = 10 keys can follow, so a header declaring 5000
        // is cut to 10. This bounds the memory a damaged count can ask for.
        if (keyCount > room) {
            report(std::string("the '") + tag + "' track declares " + std::to_string(keyCount) +
                   " keys but the file holds at most " + std::to_string(room) + " more");
            declaredKeys_ = room;
        }
        // init gets the count after the cut, the same number addKey checks against, so the track
        // is never given more keys than it was made for.
        track_ = scene_.newTrack();
        track_->init(element_, declaredKeys_, target_);
        scene_.tracks.add(track_);
    }

    // For a red track of two keys, time 0 value 255 and time 100 value 51, the first key sets red
    // to 1.0 at once and clears target_. Both keys then go into the track, as 1.0 and 0.2, and the
    // element's end time becomes at least 100.
    void addKey(int32_t time, float value)
    {
        if (!needElement('K'))
            return;
        // Taken before the track is looked at, so constant values and surplus keys also count. The
        // end time only grows, whatever the order of the keys.
        element_->trackEndTime = std::max(element_->trackEndTime, time);
        value *= valueScale_;
        // The first key after a header is also the value itself.
        if (target_ != nullptr) {
            target_->setNumber(value);
            // Cleared so that later keys of the same track don't overwrite the starting value.
            target_ = nullptr;
        }
        // Keys beyond the header's count only extend the element's time.
        if (track_ != nullptr && track_->keyCount < declaredKeys_)
            track_->addKey(time, value);
    }

    // Colours are turned from 0 to 255 into fractions, as for the colour tracks. The flags are not
    // all read alike: a 2 switches on centring, rotation, the hidden box and the quad option,
    // which take any nonzero number, but not the outline or scaling, which want exactly 1.
    void setTextStyle(const RecordField* f)
    {
        ESceneElement& e = *element_;
        e.fontId = f[0].i;
        e.textCentred = f[1].i != 0;
        e.textColorR.setNumber(f[2].f / 255.0f);
        e.textColorG.setNumber(f[3].f / 255.0f);
        e.textColorB.setNumber(f[4].f / 255.0f);
        e.textFollowsRotation = f[5].i != 0;
        e.textHiddenBox = f[6].i != 0;
        e.textSpacing = f[7].f;
        e.textQuadOption = f[8].i != 0;
        e.textOutlineThickness = f[9].i;
        e.textOutline = f[10].i == 1;
        e.textScaled = f[11].i == 1;
    }

    void setWaveGrid(const RecordField* f)
    {
        ESceneElement& e = *element_;
        // Columns and rows are capped at 10 each, so 12 becomes 10; smaller numbers are taken as
        // they are.
        e.waveColumns = std::min(f[0].i, 10);
        e.waveColumnFrequency = f[1].f;
        e.waveColumnAmplitude = f[2].f;
        e.waveRows = std::min(f[3].i, 10);
        e.waveRowFrequency = f[4].f;
        e.waveRowAmplitude = f[5].f;
        e.waveMode = static_cast<uint8_t>(f[6].i & 0xFF);
        e.waveTint = f[7].i;
    }

    void setSwing(const RecordField* f)
    {
        // Filled completely before it is handed to the element; the reader keeps no pointer to it
        // afterwards.
        ESceneElementSwing* swing = new ESceneElementSwing();
        swing->on = f[0].i;
        swing->rotationPeriod = f[1].f;
        swing->rotationAmplitude = f[2].f;
        swing->rotationRandom = f[3].i;
        swing->scalePeriod = f[4].f;
        swing->scaleXAmplitude = f[5].f;
        swing->scaleYAmplitude = f[6].f;
        swing->scaleRandom = f[7].i;
        swing->driftEasing = f[8].i;
        swing->driftPeriod = f[9].f;
        swing->driftXRange = f[10].f;
        swing->driftYRange = f[11].f;
        swing->driftXRandom = f[12].i;
        swing->driftYRandom = f[13].i;
        swing->alphaPeriod = f[14].f;
        swing->alphaAmplitude = f[15].f;
        swing->alphaRandom = f[16].i;
        element_->setSwing(swing);
    }

    // Opens the group that the following 'c' records add to, until the next 'C' record. Only
    // alternative 0 carries a frame range; otherwise the group keeps the range it was created
    // with.
    void startGroup(int alternative, const RecordField* f)
    {
        ESceneGroup* group = scene_.newGroup();
        if (alternative == 0) {
            group->frameStart = f[1].i;
            group->frameEnd = f[2].i;
        }
        group->init(&scene_, f[0].s);
        // Members come only from the 'c' records that follow, so whatever the new group holds at
        // this point is dropped.
        group->clearMembers();
        scene_.groups.add(group);
        group_ = group;
    }

    void addMember(const char* memberName)
    {
        if (group_ == nullptr) {
            report(std::string("the member '") + memberName + "' comes before any group ('C' record); it is ignored");
            return;
        }
        // Looked up at once and not at the end of the file, so an element must be declared before
        // the group names it. The whole scene is searched, so elements from files already included
        // are found too.
        ESceneElement* member = scene_.elements().find(lookupName(memberName));
        if (member == nullptr) {
            report(std::string("the group '") + group_->name + "' names the member '" + memberName +
                   "', which is no element of the scene; it is ignored");
            return;
        }
        group_->appendMember(member);
    }

    // The included file is read completely, into the same scene, before the next record of this
    // one. Its elements therefore stand in the scene's list between those declared before and
    // after the include.
    void include(const char* includedName)
    {
        const char* folder = folder_.empty() ? nullptr : internName(folder_.c_str());
        // Through the virtual reader, so a scene type that reads its files
        // its own way reads its included ones that way as well.
        scene_.includeOrigin_ = loader_.where(recordStart_);
        scene_.loadSceneFile(folder, internName(includedName));
    }

    HoScene& scene_;
    ESceneLoader& loader_;
    std::string folder_;
    int32_t recordStart_ = 0;

    ESceneElement* element_ = nullptr;
    HoSceneImage* image_ = nullptr;
    // Set only between a track header and its first key; null at any other time.
    EValue* target_ = nullptr;
    int32_t declaredKeys_ = 0;
    float valueScale_ = 0.0f;
    ESceneElementProperty* track_ = nullptr;
    ESceneElementHotspot* polygon_ = nullptr;
    int polygonIndex_ = 0;
    int pointIndex_ = 0;
    // Tells a dropped polygon, already reported with its 'Q' record, from points that have no
    // polygon at all, which setPoint still reports.
    bool polygonDropped_ = false;
    ESceneGroup* group_ = nullptr;
};

// Reads the file and reports when it is missing. readSceneFile also returns true for an include it
// skipped, since it has reported that itself, so no second message follows here.
void HoScene::loadSceneFile(const char* sceneFolder, const char* sceneName)
{
    // Taken and emptied in one step: a nested include can set its own origin, and a later load
    // that is no include doesn't show an old one.
    const std::string includedFrom = std::exchange(includeOrigin_, std::string());
    if (readSceneFile(sceneFolder, sceneName, includedFrom))
        return;
    // The list holds the files being read right now, so an entry here means this call came from an
    // 'L' record.
    if (!openSceneFiles_.empty()) {
        HoMessages::reportOnce((includedFrom + "the included scene file '" + (sceneName != nullptr ? sceneName : "") +
                            "' was not found")
                               .c_str());
        return;
    }
    // A place of the game the registry names without its file (a misspelt
    // or a moved folder) plays on empty; its author is told which file was
    // looked for. Scenes of the engine's own, such as the game's global
    // scene, may well have none.
    if (!isGameplay)
        return;
    const std::string path = std::string(sceneFolder != nullptr ? sceneFolder : "") + "/" +
                             (sceneName != nullptr ? sceneName : "") + ".scene";
    // The place where the scene is listed is put in front only when it is known.
    const std::string where = listedAt.empty() ? std::string() : listedAt + ": ";
    HoMessages::reportOnce((where + "Scene " + std::string(name != nullptr ? name : "") + ": its scene file " + path +
                            " does not exist; the scene has no elements")
                               .c_str());
}

// False means only that neither candidate could be loaded. A file that was found but skipped,
// because it is already open or too deep, gives true.
bool HoScene::readSceneFile(const char* sceneFolder, const char* sceneName, const std::string& includedFrom)
{
    std::string folderText = sceneFolder != nullptr ? sceneFolder : "";
    std::string nameText = sceneName != nullptr ? sceneName : "";
    // A name with a path moves the folder too: "data/scenes/a" with "../common/door.scene" joins
    // to "data/scenes/common/door.scene", which splits into folder "data/scenes/common" and name
    // "door". The extension is removed because the candidates below add ".scene" again. A name
    // without "/" is used as it stands.
    if (nameText.find('/') != std::string::npos) {
        std::string joined = foldPath(folderText, nameText);
        size_t slash = joined.rfind('/');
        folderText = joined.substr(0, slash);
        nameText = joined.substr(slash + 1);
        size_t dot = nameText.rfind('.');
        if (dot != std::string::npos)
            nameText.erase(dot);
    }
    // The reader gets this folder even when the file comes from the templates, so a template's
    // pictures given without a path are looked for in the folder of the scene that asked for it.
    const char* folderName = internName(folderText.c_str());

    std::string candidates[] = {folderText + "/" + nameText + ".scene", "data/templates/" + nameText + ".scene"};
    ESceneLoader loader;
    std::string loadedPath;
    for (const std::string& candidate : candidates) {
        // Only this candidate is passed over; the templates path may be shorter and still load.
        if (candidate.size() > ESceneLoader::kMaxPathLength) {
            HoMessages::reportOnce((includedFrom + "the scene file path '" + candidate + "' is longer than " +
                                std::to_string(ESceneLoader::kMaxPathLength) + " characters; it is not read")
                                   .c_str());
            continue;
        }
        if (loader.load(candidate)) {
            loadedPath = candidate;
            break;
        }
    }
    if (loadedPath.empty())
        return false;

    // Compares with the files still open, not with those already finished, so including one
    // template twice in a row is allowed. If a includes b and b includes a, the list holds a and b
    // when a comes up again, and that include is skipped.
    if (std::find(openSceneFiles_.begin(), openSceneFiles_.end(), loadedPath) != openSceneFiles_.end()) {
        HoMessages::reportOnce((includedFrom + "the scene file " + loadedPath +
                            " includes itself (directly or through other files); the include is skipped")
                               .c_str());
        return true;
    }
    if (openSceneFiles_.size() >= kMaxIncludeDepth) {
        HoMessages::reportOnce((includedFrom + "scene files are included more than " + std::to_string(kMaxIncludeDepth) +
                            " levels deep; " + loadedPath + " is not read")
                               .c_str());
        return true;
    }

    // The path must be listed before the reader runs, since its includes come back here and test
    // against the list. It is removed afterwards, so the list shrinks back to the files that are
    // still being read.
    openSceneFiles_.push_back(loadedPath);
    HoSceneFileReader reader(*this, loader, folderName);
    reader.run();
    openSceneFiles_.pop_back();
    return true;
}
