#!/bin/sh
# The code the audio callback runs (mixer, tick source, replayer, software
# volume) calls no allocator, no lock and no stdio: none of those functions
# is referenced from its object files.
BUILD=$1
FORBIDDEN='(malloc|calloc|realloc|free|operator new.*|operator delete.*|pthread_mutex_.*|pthread_cond_.*|pthread_rwlock_.*|sem_wait|std::mutex::.*|SDL_LockAudio|SDL_mutexP|SDL_LockMutex|.*printf|puts|fputs|fputc|putchar|fwrite|fread|fopen|fflush|getc|fgets|scanf|fscanf|write|std::basic_ostream.*|std::cout|std::cerr)'
found=$(nm -C -u -A "$BUILD/sound/libsound.a" "$BUILD/core/libcore.a" 2>/dev/null |
    grep -E ':(mixer|ticks|replayer[a-z_]*|sync[a-z_]*|software_volume)\.cpp\.o:' |
    grep -E " U (__isoc99_|__)?${FORBIDDEN}(\(.*)?\$")
checked=$(nm -A "$BUILD/sound/libsound.a" 2>/dev/null | grep -c ':mixer\.cpp\.o:')
if [ "$checked" -eq 0 ]; then
    echo "no mixer object found in $BUILD/sound/libsound.a"
    exit 1
fi
if [ -n "$found" ]; then
    echo "the audio callback's code calls:"
    echo "$found"
    exit 1
fi
echo "no allocation, lock or stdio referenced from the callback's code"
