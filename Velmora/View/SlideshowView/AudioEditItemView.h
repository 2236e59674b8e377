#pragma once

#include "AppTheme/AccessibleTile.h"

#include "View/SlideshowView/EditPlayerProgressViewDelegate.h"

#include <QWidget>

#include <cstdint>
#include <memory>

class AudioLineCtrl;
class EditPlayerProgressView;
class MediaItem;
class MoviePlayer;
class QComboBox;
class QLabel;
class QPushButton;
class VCMovie;

// One music clip card of the slideshow's music window: the clip's picture and name, its trim
// bar, fade-in and fade-out menus (item i is i seconds), the time text and the Play and
// Preview buttons. Trims and fades go straight into the clip. The card reaches the one
// shared player through the window's controller; it has a player only while that player
// holds its clip.
class AudioEditItemView : public QWidget,
                          public EditPlayerProgressViewDelegate,
                          public AccessibleTile
{
public:
    static constexpr int cardWidth = 328;
    static constexpr int cardHeight = 150;
    static constexpr int fadeItemCount = 11;

    // controller: non-owning, it owns the strip that owns the card.
    explicit AudioEditItemView(AudioLineCtrl *controller, QWidget *parent = nullptr);

    bool isSelected() const { return m_isSelected; }
    void setIsSelected(bool selected);
    // A reader sees a tile named by the clip's file, selected while the card is.
    bool isTileSelected() const override { return m_isSelected; }
    std::shared_ptr<MediaItem> audioItem() const { return m_audioItem; }
    void setAudioItem(std::shared_ptr<MediaItem> item) { m_audioItem = std::move(item); }
    // The item's clip as stored (it is never opened here); null without an item.
    std::shared_ptr<VCMovie> vcmovie() const;
    // The shared player when it holds this card's clip, else null.
    MoviePlayer *player() const;

    // Name, trim bar (duration, trims), fade menus from the clip.
    void updateItemViewControl();
    // Playhead, time text and button states from the player.
    void updatePlayerProgressDisplay();

    void playOrPauseButton();
    void audioPreviewButton();
    void changeAudioFadeIn();
    void changeAudioFadeOut();
    bool isButtonPlay() const;
    bool isButtonPreview() const;

    // EditPlayerProgressViewDelegate
    void seek(double time, EditPlayerProgressView *view) override;
    void trimSeek(int64_t time, EditPlayerProgressView *view) override;

    // "mm:ss/mm:ss" of the times (microseconds) rounded to whole seconds, minutes modulo 60.
    static QString progressText(double currentTime, double duration);
    // The fade menu item nearest the fade (microseconds), kept to the menu.
    static int fadeIndex(int64_t fade, int count);

    EditPlayerProgressView *audioTrimView() const { return m_audioTrimView; }
    QComboBox *fadeInButton() const { return m_fadeInButton; }
    QComboBox *fadeOutButton() const { return m_fadeOutButton; }
    QPushButton *playButton() const { return m_playButton; }
    QPushButton *previewButton() const { return m_previewButton; }
    QLabel *progressLabel() const { return m_progressText; }
    QLabel *nameLabel() const { return m_nameText; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The Play and Preview buttons' pictures and names for those states.
    void showButtonStates(bool play, bool preview);
    void seekPlayertime(int64_t time);
    // Makes the shared player hold this card's clip when it does not.
    void updatePlayerAudioItem();
    // Play (preview false) or Preview: pauses when playing in that mode, else plays in it.
    void playInMode(bool preview);

    AudioLineCtrl *m_controller;
    bool m_isSelected = false;
    std::shared_ptr<MediaItem> m_audioItem;
    QLabel *m_nameText;
    QLabel *m_fadeInText;
    QLabel *m_fadeOutText;
    QLabel *m_progressText;
    QComboBox *m_fadeInButton;
    QComboBox *m_fadeOutButton;
    QPushButton *m_playButton;
    QPushButton *m_previewButton;
    EditPlayerProgressView *m_audioTrimView;
    bool m_loading = false;
};
