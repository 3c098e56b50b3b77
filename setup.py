"""Builds the extension module puttsim with the project's CMake build
(python/CMakeLists.txt), configured for the module alone, for the very
interpreter that runs pip."""
import os
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        target = Path(self.get_ext_fullpath(ext.name)).resolve()
        build_dir = Path(self.build_temp).resolve() / "cmake"
        configure = ["cmake", "-S", str(ROOT), "-B", str(build_dir), "-DCMAKE_BUILD_TYPE=Release",
                     "-DPUTT_PYTHON_ONLY=ON", "-DPUTT_BUILD_PYTHON=ON", f"-DPython_EXECUTABLE={sys.executable}",
                     f"-DPUTT_PYTHON_OUTPUT_DIR={build_dir / 'module'}"]
        if shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        subprocess.run(configure, check=True)
        subprocess.run(["cmake", "--build", str(build_dir), "--target", "puttsim_python", "--parallel",
                        str(os.cpu_count() or 1)], check=True)
        built = build_dir / "module" / target.name
        if not built.exists():
            sys.exit(f"CMake built no {built} for this interpreter ({sys.executable})")
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(built, target)


setup(
    ext_modules=[CMakeExtension("puttsim")],
    cmdclass={"build_ext": CMakeBuild},
    packages=[],
    py_modules=[],
    # Beside the project's own build directories, not in build/.
    options={"build": {"build_base": "build-pip"}},
)
