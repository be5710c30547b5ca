"""Drives examrun and itemforge on a virtual display and takes the user
guide's screenshots (run by scripts/screenshots.sh, which sets up the display,
the accessibility bus and a copy of the programs on the demo bank).

Controls are found through the accessibility interface by role and caption
or accessible name, and used with real clicks and keys (xdotool)."""

import os
import subprocess
import sys
import time

import pyatspi

APP = os.environ["SCREENSHOT_APP"]
OUT = os.environ["SCREENSHOT_OUT"]
WORK = os.environ["SCREENSHOT_WORK"]
FILES = os.path.join(WORK, "文件")  # the teacher's folder: exchange files


def xdotool(*args):
    return subprocess.run(["xdotool", *map(str, args)], check=True,
                          capture_output=True, text=True).stdout


def extents(acc):
    try:
        e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return e.x, e.y, e.width, e.height
    except Exception:
        return 0, 0, 0, 0


def showing(acc):
    try:
        return acc.getState().contains(pyatspi.STATE_SHOWING) and extents(acc)[2] > 0
    except Exception:
        return False


def application(name):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == name:
            return app
    return None


def find(root, role, name=None, shown=True):
    """First control below root of that role (and name), shown on screen."""
    if root is None:
        return None
    stack = [root]
    while stack:
        acc = stack.pop(0)
        try:
            if acc.getRoleName() == role and (name is None or acc.name == name) \
                    and (not shown or showing(acc)):
                return acc
            stack.extend(child for child in acc if child is not None)
        except Exception:
            continue
    return None


def find_all(root, role):
    """Every control below root of that role shown on screen, in tree order."""
    found = []
    for child in root:
        if child is None:
            continue
        if child.getRoleName() == role and showing(child):
            found.append(child)
        found.extend(find_all(child, role))
    return found


def find_described(root, role, description):
    """First control below root of that role whose description says what it is."""
    stack = [root]
    while stack:
        acc = stack.pop(0)
        try:
            if acc.getRoleName() == role and acc.description == description and showing(acc):
                return acc
            stack.extend(child for child in acc if child is not None)
        except Exception:
            continue
    return None


def wait(what, probe, timeout=30):
    end = time.time() + timeout
    while time.time() < end:
        found = probe()
        if found:
            return found
        time.sleep(0.2)
    # Kept where the run's own folder, removed at the end, is not.
    failure = os.path.join(os.environ.get("TMPDIR", "/tmp"), "screenshots-failure.png")
    subprocess.run(["import", "-window", "root", failure])
    sys.exit(f"screenshots: no {what} within {timeout}s (the screen then: {failure})")


def wait_control(program, role, name, timeout=30):
    wait(f"{role} '{name}' in {program}", lambda: find(application(program), role, name), timeout)
    time.sleep(1)  # the window manager places a new window; then where it is
    return find(application(program), role, name)


def window_of(title):
    windows = xdotool("search", "--onlyvisible", "--name", f"^{title}$").split()
    return windows[-1] if windows else None


def click(acc, at=0.5):
    """A click on the control, at that fraction of its width."""
    x, y, w, h = extents(acc)
    xdotool("mousemove", x + int(w * at), y + h // 2)
    time.sleep(0.1)
    xdotool("click", "1")
    time.sleep(0.4)


def choose_menu(program, menu, command, position):
    """A command of a menu of the menu bar: the menu opened with a click,
    the command (at that position, from 1) chosen with the keys."""
    click(find(application(program), "menu item", menu))
    wait(f"menu command '{command}'", lambda: find(application(program), "menu item", command))
    time.sleep(0.5)
    key(*["Down"] * position, "Return")


def type_text(text):
    # One character at a time: xdotool maps a Chinese character to a spare
    # key for each stroke, and a quick run of them can lose one.
    for ch in text:
        xdotool("type", ch)
        time.sleep(0.08)
    time.sleep(0.3)


def enter_text(field, text):
    """Text into an edit field: through the accessibility interface, as an
    on-screen keyboard would put it (xdotool loses Chinese characters now and
    then), by typing where the field offers no such way."""
    try:
        field.queryEditableText().setTextContents(text)
        time.sleep(0.3)
        if text_of(field) == text:
            return
    except Exception:
        pass
    click(field)
    key("ctrl+a")
    type_text(text)


def focused(root, role):
    """The control of that role below root that has the keyboard focus."""
    for acc in find_all(root, role):
        if acc.getState().contains(pyatspi.STATE_FOCUSED):
            return acc
    return None


def key(*keys):
    xdotool("key", *keys)
    time.sleep(0.4)


def text_of(acc):
    try:
        t = acc.queryText()
        return t.getText(0, t.characterCount)
    except Exception:
        return ""


def shoot(title, name):
    """The top-level window of that title with its frame, as the user sees it."""
    time.sleep(0.6)  # let the last repaint land
    window = window_of(title)
    if window is None:
        sys.exit(f"screenshots: no window '{title}' to take")
    path = os.path.join(OUT, name)
    subprocess.run(["import", "-frame", "-window", window, path], check=True)
    print(f"  {name}: {title}")


def start(program):
    # The teacher's folder as home and current folder: the file dialogs open there.
    return subprocess.Popen([os.path.join(APP, program)], cwd=FILES,
                            env=dict(os.environ, HOME=FILES),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def practice():
    proc = start("examrun")
    prog = "examrun"
    login = wait_control(prog, "dialog", "学生登录")
    # The name box: the second combo box (it is named after the name shown).
    names = find_all(login, "combo box")[1]
    click(names, at=0.3)
    enter_text(find(names, "text"), "李明")
    shoot("学生登录", "login.png")
    click(find(login, "push button", "登录"))

    main = wait_control(prog, "frame", "通用选择题练习--答题端")
    # The exercise size: ten questions, set in the settings window.
    choose_menu(prog, "设置", "参数", 1)
    size = wait_control(prog, "text", "题目数")
    click(size)
    key("ctrl+a")
    type_text("10")
    shoot("参数设置", "settings.png")
    click(find(find(application(prog), "dialog", "参数设置"), "push button", "保存设置"))

    click(wait_control(prog, "push button", "开  始"))
    wait_control(prog, "frame", "选择答案")

    # Each question answered with A, the first click on it: a right answer
    # shows the tick alone, a wrong one the cross alone. One shot of each,
    # then on to the end of the exercise (restarted if it ends first).
    taken = set()
    board = None
    while True:
        click(find(main, "radio button", "A"))
        mark = wait("the mark", lambda: find(main, "image", "正确") or find(main, "image", "错误"))
        if mark.name not in taken:
            taken.add(mark.name)
            shoot("通用选择题练习--答题端",
                  "exercise-tick.png" if mark.name == "正确" else "exercise-cross.png")
        board = find(application(prog), "dialog", "成绩排行榜")
        if board:
            if len(taken) == 2:
                break
            click(find(board, "push button", "关闭"))
            click(wait_control(prog, "push button", "重新开始"))
            continue
        click(find(main, "label", "下一题"))
    shoot("成绩排行榜", "leaderboard.png")
    # The review of the exercise just finished, from the leaderboard.
    click(find(board, "push button", "本次错题"))
    review = wait_control(prog, "dialog", "本次错题")
    shoot("本次错题", "review.png")
    click(find(review, "push button", "关闭"))
    click(find(board, "push button", "关闭"))
    proc.terminate()
    proc.wait(10)


# The right options of the 多选 questions screenshots.sh puts in 多选练习.
MULTIPLE_RIGHT = {
    "下列设备中，哪些是输入设备？": {"键盘", "鼠标"},
    "下列哪些是计算机的存储设备？": {"内存", "硬盘", "U 盘"},
}


def practice_multiple():
    """A 多选 question: its right boxes ticked, then 确定."""
    proc = start("examrun")
    prog = "examrun"
    login = wait_control(prog, "dialog", "学生登录")
    subjects, names = find_all(login, "combo box")[:2]
    click(subjects, at=0.3)
    enter_text(find(subjects, "text"), "多选练习")
    click(names, at=0.3)
    enter_text(find(names, "text"), "李明")
    click(find(login, "push button", "登录"))

    main = wait_control(prog, "frame", "通用选择题练习--答题端")
    click(wait_control(prog, "push button", "开  始"))
    wait_control(prog, "frame", "选择答案（多选）")
    question = wait("the question", lambda: find_described(main, "label", "题目"))
    right = MULTIPLE_RIGHT[question.name]
    for letter in "ABCD":
        if find_described(main, "label", "选项 " + letter).name in right:
            click(find(main, "check box", letter))
    click(find(main, "push button", "确定"))
    wait("the mark", lambda: find(main, "image", "正确"))
    shoot("通用选择题练习--答题端", "exercise-multiple.png")
    proc.terminate()
    proc.wait(10)


def authoring():
    proc = start("itemforge")
    prog = "itemforge"
    chooser = wait_control(prog, "dialog", "选择题库")
    shoot("选择题库", "chooser.png")
    click(find(chooser, "push button", "确 定"))

    editor = wait_control(prog, "frame", "通用练习题库--出题端")
    time.sleep(1)
    first = wait("a question in the list", lambda: find(editor, "list item"))
    click(first)
    shoot("通用练习题库--出题端", "editor.png")

    # Export: the save dialog in Chinese, a file name typed, then the message.
    choose_menu(prog, "导入导出", "导出", 3)
    dialog = wait_control(prog, "dialog", "导出文件")
    field = wait("the file name field", lambda: focused(dialog, "text"))
    enter_text(field, "计算机基础.csv")
    shoot("导出文件", "export-dialog.png")
    key("Return")
    done = wait_control(prog, "alert", "提 示")
    click(find(done, "push button", "OK"))

    # Import of the workbook Calc saved: its preview, the column of the
    # workbook's own numbers (the demo subject has 1 to 44 already) set not
    # to be imported, so that its questions are numbered on; then the report.
    choose_menu(prog, "导入导出", "导入", 1)
    dialog = wait_control(prog, "dialog", "导入文件")
    field = wait("the file name field", lambda: focused(dialog, "text"))
    enter_text(field, "期末复习.xlsx")
    shoot("导入文件", "import-dialog.png")
    key("Return")
    preview = wait_control(prog, "dialog", "导入表格 - 期末复习.xlsx")
    # Alt+U: the box of column A; Home: its first use, 不导入.
    key("alt+u", "Home")
    wait("the numbering note",
         lambda: any("接着编" in (label.name or "") for label in find_all(preview, "label")))
    shoot("导入表格 - 期末复习.xlsx", "import-preview.png")
    key("Return")  # 导入, the default button
    done = wait_control(prog, "alert", "提 示")
    shoot("提 示", "import-done.png")
    click(find(done, "push button", "OK"))

    # A test paper Writer saved as .docx: its preview with the second
    # question chosen (an image in it), its lines beside it, the key's row
    # after them; then imported.
    choose_menu(prog, "导入导出", "导入", 1)
    dialog = wait_control(prog, "dialog", "导入文件")
    field = wait("the file name field", lambda: focused(dialog, "text"))
    enter_text(field, "期中练习.docx")
    key("Return")
    preview = wait_control(prog, "dialog", "导入试卷 - 期中练习.docx")
    click(find(preview, "table", "读到的题"), at=0.5)
    key("ctrl+Home", "Down")
    wait("the question's lines",
         lambda: "图形" in text_of(find(preview, "text", "这道题在文件里的原文")))
    shoot("导入试卷 - 期中练习.docx", "import-paper.png")
    key("Return")
    done = wait_control(prog, "alert", "提 示")
    shoot("提 示", "import-paper-done.png")
    click(find(done, "push button", "OK"))

    # The results window, on the made-up students' results.
    choose_menu(prog, "成绩", "成绩查询", 1)
    results = wait_control(prog, "dialog", "成绩查询")
    shoot("成绩查询", "results.png")
    click(find(results, "push button", "关闭"))

    # The analysis windows, on the made-up class of the answer log; a
    # student chosen.
    choose_menu(prog, "成绩", "题目分析", 2)
    wait_control(prog, "dialog", "题目分析 - 计算机基础")
    questions = find(application(prog), "dialog", "题目分析 - 计算机基础")
    shoot("题目分析 - 计算机基础", "question-analysis.png")
    click(find(questions, "push button", "关闭"))
    choose_menu(prog, "成绩", "学生分析", 3)
    wait_control(prog, "dialog", "学生分析 - 计算机基础")
    students = find(application(prog), "dialog", "学生分析 - 计算机基础")
    cell = find(students, "table cell", "李雷")
    if cell:
        click(cell)
    shoot("学生分析 - 计算机基础", "student-analysis.png")
    click(find(students, "push button", "关闭"))
    proc.terminate()
    proc.wait(10)


if __name__ == "__main__":
    print("screenshots:")
    practice()
    practice_multiple()
    authoring()
