// SDL_mixer audio backend: to be written.
