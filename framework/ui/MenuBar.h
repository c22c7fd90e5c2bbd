#pragma once
#include <memory>
#include <string>
#include <vector>

class QAction;

namespace fw {

// A menu or menu item. A caption "-" makes a separator; "&" marks the access key.
class MenuItem {
 public:
  MenuItem(std::string name, std::string caption, std::string shortcut = {});
  virtual ~MenuItem();
  MenuItem(const MenuItem&) = delete;
  MenuItem& operator=(const MenuItem&) = delete;

  const std::string& Name() const { return name_; }
  const std::string& Caption() const { return caption_; }
  // As written in the menu design, such as "Cmd+Q"; the Command key is Ctrl here.
  const std::string& Shortcut() const { return shortcut_; }
  bool IsSeparator() const { return caption_ == "-"; }

  void Append(std::unique_ptr<MenuItem> item);
  const std::vector<std::unique_ptr<MenuItem>>& Items() const { return items_; }
  // The item of that name in this item's subtree, this item included; none when absent.
  MenuItem* Find(const std::string& name);

  // The toolkit action behind the item, made on first use; windows add it so shortcuts work.
  QAction* Action();
  // What choosing the item does.
  virtual void Trigger();

 private:
  std::string name_;
  std::string caption_;
  std::string shortcut_;
  std::vector<std::unique_ptr<MenuItem>> items_;
  QAction* action_ = nullptr;
};

// The item that quits the application.
class QuitMenuItem : public MenuItem {
 public:
  using MenuItem::MenuItem;
  void Trigger() override;
};

class MenuBar {
 public:
  virtual ~MenuBar() = default;
  void Append(std::unique_ptr<MenuItem> menu) { menus_.push_back(std::move(menu)); }
  const std::vector<std::unique_ptr<MenuItem>>& Menus() const { return menus_; }
  // The item of that name anywhere in the bar; none when absent.
  MenuItem* Child(const std::string& name);
  // Every item that acts (no menus, no separators), in bar order.
  std::vector<MenuItem*> Commands();

 private:
  std::vector<std::unique_ptr<MenuItem>> menus_;
};

}  // namespace fw
