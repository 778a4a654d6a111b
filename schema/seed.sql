-- What a new shop starts with. Runs once, right after VekDB.sql, on an empty database.
--
-- The administrator has no password yet (''): the client asks for one at the first log-in
-- and stores only its salted hash.

-- Administrator ---------------------------------------------------------------
INSERT INTO T_User (ID, UserName, Password, IsAdmin, IsUser, IsFirstUse, IsDelete, IsDisable,
                    EmployeeNo, Position, CreateDate, UpdateDate)
VALUES (1, 'admin', '', 1, 1, 1, 0, 0, '001', '', datetime('now', 'localtime'), datetime('now', 'localtime'));

-- Base currency, cash account ----------------------------------------------------
INSERT INTO T_Currency (CurID, CurName, ExRate, IsBase)
VALUES ('d6e0b5daab6546948ef7019caa4109ee', '人民币', 1.00, 1);

INSERT INTO T_Account (AccID, AccName, CurID, IsDefault, IsPOS, Status, Remark)
VALUES (1, '现金', 'd6e0b5daab6546948ef7019caa4109ee', 1, 0, 0, '');

-- Default customer category and the walk-in customer -------------------------------
INSERT INTO T_VipLevelSet (ID, LevelName, SearchCode, Discount, Status, LevelType, Conversion,
                           CreateDate)
VALUES (1, '普通客户', 'PTKH', 100.00, 0, 1, 0, datetime('now', 'localtime'));

INSERT INTO T_Customer (CustType, CustCode, CustName, SearchCode, VipTypeID, VipTypeName,
                        Discount, BirthDay, Remark, CreateDate, UpdateDate)
VALUES (1, '1000000000000', '默认客户', 'MRKH', '1', '普通客户', 100.00, '', '系统默认客户', datetime('now', 'localtime'), datetime('now', 'localtime'));

-- Income and expense items of receipts (ID 3 is the deposit/debt item) ---------------
INSERT INTO T_Project (ID, ProjectName, SearchCode, ProjectType, AccountType, IsSystem,
                       CreateDate, LastUpdateDate)
VALUES (1, '销售收入', 'XSSR', 1, '收入', 1, datetime('now', 'localtime'), datetime('now', 'localtime')),
       (2, '其他收入', 'QTSR', 1, '收入', 1, datetime('now', 'localtime'), datetime('now', 'localtime')),
       (3, '收订金/欠款', 'SDJQK', 1, '收入', 1, datetime('now', 'localtime'), datetime('now', 'localtime')),
       (4, '退卡支出', 'TKZC', 2, '支出', 1, datetime('now', 'localtime'), datetime('now', 'localtime'));

-- Dictionary entries: communication types and customer-list presets ------------------
INSERT INTO T_BaseData (BaseName, SearchCode, BaseType, BaseTypeName, IsDelete)
VALUES ('电话', '', 15, '沟通类型', 0),
       ('上门拜访', '', 15, '沟通类型', 0),
       ('短信', '', 15, '沟通类型', 0),
       ('微信', '', 15, '沟通类型', 0),
       ('30天未联系', '30', 9, '未联系客户', 0),
       ('90天未联系', '90', 9, '未联系客户', 0),
       ('30天未消费', '30', 10, '未消费客户', 0),
       ('90天未消费', '90', 10, '未消费客户', 0),
       ('7天内联系过', '7-ylx', 11, '客户跟进', 0),
       ('7天内需联系', '7-xlx', 11, '客户跟进', 0),
       ('7天内新登记', '7-xdj', 11, '客户跟进', 0);

-- Default extension fields ('默认设置' serves every kind of bill without rows of its own)
INSERT INTO T_BillExtendSet (BillType, PageType, FieldKey, Caption, DataType, DecimalDot, IsFee,
                             IsShow, IsSystem, SortID)
VALUES ('默认设置', 1, 'Text1', '联系人', '文本', 2, 0, 1, 1, 1),
       ('默认设置', 1, 'Text2', '联系电话', '文本', 2, 0, 1, 1, 2),
       ('默认设置', 1, 'Text3', '审核人', '文本', 2, 0, 0, 1, 3),
       ('默认设置', 1, 'Text4', '审核时间', '文本', 2, 0, 0, 1, 4),
       ('默认设置', 1, 'Text5', '仓库', '文本', 2, 0, 0, 1, 5),
       ('默认设置', 1, 'Text6', '物流单号', '文本', 2, 0, 1, 1, 6),
       ('默认设置', 1, 'Text12', '续费提醒', '文本', 2, 0, 1, 1, 7),
       ('默认设置', 1, 'Text17', '收款账户', '文本', 2, 0, 0, 1, 8),
       ('默认设置', 1, 'Text18', '配镜单号', '文本', 2, 0, 0, 1, 9),
       ('默认设置', 2, 'Date1', '交货日期', '3', 2, 0, 1, 1, 10),
       ('默认设置', 2, 'Date2', '到期日期', '3', 2, 0, 0, 1, 11),
       ('默认设置', 3, 'Num1', '运费', '小数', 2, 1, 1, 1, 12),
       ('默认设置', 3, 'Num2', '其他费用', '小数', 2, 1, 1, 1, 13),
       ('默认设置', 4, 'User0', '经手人', '文本', 2, 0, 1, 1, 14),
       ('默认设置', 4, 'User1', '送货人', '文本', 2, 0, 0, 1, 15),
       ('默认设置', 4, 'User4', '审核人', '文本', 2, 0, 0, 1, 16),
       ('默认设置', 4, 'User5', '复核人', '文本', 2, 0, 0, 1, 17);

-- The module's functions ----------------------------------------------------------
-- FuncType 1: menu entries (group 'FKH'); FuncType 2: tiles of the start page FKHGL01;
-- FuncType 3: its related functions. Each function needs the right named by PrivCode,
-- which is the function code; the tile FKHCZSQ needs the right to receive debts (010117).
INSERT INTO T_Function (FuncCode, FuncName, FuncDesp, ParentCode, FuncType, FuncStyle, FuncFlag,
                        AppDllCode, AppDllPath, PrivCode, ProdType, SmallIco, BigIco, SortID,
                        Status)
VALUES ('FKH', '客户', '客户管理模块', '', 0, 0, 0, 'VekCustomer', 'libVekCustomer.so', '', '', '', '', 0, 0),
       ('FKHGL01', '客户管理', '客户管理首页', 'FKH', 1, 1, 0, 'VekCustomer', 'libVekCustomer.so', 'FKHGL01', '', '', '', 10, 0),
       ('FKHGLXZ01', '新增客户', '客户资料编辑', 'FKH', 1, 1, 0, 'VekCustomer', 'libVekCustomer.so', 'FKHGLXZ01', '', '', '', 20, 0),
       ('FKHGLXZ02', '商户客户资料', '客户资料编辑（商户版）', 'FKH', 1, 1, 0, 'VekCustomer', 'libVekCustomer.so', 'FKHGLXZ02', '', '', '', 30, 0),
       ('FKHGLLB01', '客户列表', '客户资料列表', 'FKH', 1, 1, 0, 'VekCustomer', 'libVekCustomer.so', 'FKHGLLB01', '', '', '', 40, 0),
       ('FKHGTGL', '客户沟通管理', '客户沟通记录', 'FKH', 1, 1, 0, 'VekCustomer', 'libVekCustomer.so', 'FKHGTGL', '', '', '', 50, 0),
       ('FKFFDX01', '短信群发', '发送短信', 'FKH', 1, 1, 0, 'VekCustomer', 'libVekCustomer.so', 'FKFFDX01', '', '', '', 60, 0),
       ('FKHYY', '客户预约', '客户预约', 'FKH', 1, 1, 0, 'VekCustomer', 'libVekCustomer.so', 'FKHYY', '', '', '', 70, 0),
       ('FKHXSD02', '销售单', '记销售单', 'FKH', 1, 1, 0, 'VekCustomer', 'libVekCustomer.so', 'FKHXSD02', '', '', '', 80, 0),
       ('FKHXSD03', '收银台', '收银台', 'FKH', 1, 1, 0, 'VekCustomer', 'libVekCustomer.so', 'FKHXSD03', '', '', '', 90, 0),
       ('FKHXSL01', '销售列表', '销售单列表', 'FKH', 1, 1, 0, 'VekCustomer', 'libVekCustomer.so', 'FKHXSL01', '', '', '', 100, 0),
       ('FDXD01', '代销单', '代销单', 'FKH', 1, 1, 0, 'VekCustomer', 'libVekCustomer.so', 'FDXD01', '', '', '', 110, 0),
       ('FKHDD01', '销售订单', '记销售订单', 'FKH', 1, 1, 0, 'VekCustomer', 'libVekCustomer.so', 'FKHDD01', '', '', '', 120, 0),
       ('FKHDDLB01', '销售订单列表', '销售订单列表', 'FKH', 1, 1, 0, 'VekCustomer', 'libVekCustomer.so', 'FKHDDLB01', '', '', '', 130, 0),
       ('FKHBJ01', '报价单', '给客户的报价单', 'FKH', 1, 1, 0, 'VekCustomer', 'libVekCustomer.so', 'FKHBJ01', '', '', '', 140, 0),
       ('FKHBJLB01', '报价单列表', '报价单列表', 'FKH', 1, 1, 0, 'VekCustomer', 'libVekCustomer.so', 'FKHBJLB01', '', '', '', 150, 0),
       ('FKHBJ02', '询价单', '向供应商询价', 'FKH', 1, 1, 0, 'VekCustomer', 'libVekCustomer.so', 'FKHBJ02', '', '', '', 160, 0),
       ('FKHBJLB02', '询价单列表', '询价单列表', 'FKH', 1, 1, 0, 'VekCustomer', 'libVekCustomer.so', 'FKHBJLB02', '', '', '', 170, 0),
       ('FYSK01', '收款记录', '收款单列表', 'FKH', 1, 1, 0, 'VekCustomer', 'libVekCustomer.so', 'FYSK01', '', '', '', 180, 0),
       ('FHYK01', '会员卡', '会员卡操作', 'FKH', 1, 1, 0, 'VekCustomer', 'libVekCustomer.so', 'FHYK01', '', '', '', 190, 0),
       ('FHYKK', '会员开卡', '会员开卡', 'FKH', 1, 1, 0, 'VekCustomer', 'libVekCustomer.so', 'FHYKK', '', '', '', 200, 0),
       ('FHYKKJL', '会员开卡记录', '会员卡开卡记录', 'FKH', 1, 1, 0, 'VekCustomer', 'libVekCustomer.so', 'FHYKKJL', '', '', '', 210, 0),
       ('FHYXFJL', '会员消费记录', '会员卡消费记录', 'FKH', 1, 1, 0, 'VekCustomer', 'libVekCustomer.so', 'FHYXFJL', '', '', '', 220, 0),
       ('FKKJL', '服务卡开卡记录', '套盒和疗程卡开卡记录', 'FKH', 1, 1, 0, 'VekCustomer', 'libVekCustomer.so', 'FKKJL', '', '', '', 230, 0),
       ('FFWXM', '服务项目', '服务项目和疗程卡', 'FKH', 1, 1, 0, 'VekCustomer', 'libVekCustomer.so', 'FFWXM', '', '', '', 240, 0),
       ('FFWJL', '护理记录', '客户护理记录', 'FKH', 1, 1, 0, 'VekCustomer', 'libVekCustomer.so', 'FFWJL', '', '', '', 250, 0),
       ('FHFJL', '回访记录', '护理回访记录', 'FKH', 1, 1, 0, 'VekCustomer', 'libVekCustomer.so', 'FHFJL', '', '', '', 260, 0),
       ('FFXGL', '返修记录', '串号返修记录', 'FKH', 1, 1, 0, 'VekCustomer', 'libVekCustomer.so', 'FFXGL', '', '', '', 270, 0),
       ('FKHGLXZ01', '新增客户', '客户资料编辑', 'FKHGL01', 2, 2, 0, 'VekCustomer', 'libVekCustomer.so', 'FKHGLXZ01', '', '', '', 10, 0),
       ('FKHGLLB01', '客户列表', '客户资料列表', 'FKHGL01', 2, 2, 0, 'VekCustomer', 'libVekCustomer.so', 'FKHGLLB01', '', '', '', 20, 0),
       ('FKHGTGL', '客户沟通管理', '客户沟通记录', 'FKHGL01', 2, 2, 0, 'VekCustomer', 'libVekCustomer.so', 'FKHGTGL', '', '', '', 30, 0),
       ('FKFFDX01', '短信群发', '发送短信', 'FKHGL01', 2, 2, 0, 'VekCustomer', 'libVekCustomer.so', 'FKFFDX01', '', '', '', 40, 0),
       ('FKHXSD02', '销售单', '记销售单', 'FKHGL01', 2, 2, 0, 'VekCustomer', 'libVekCustomer.so', 'FKHXSD02', '', '', '', 50, 0),
       ('FKHXSD03', '收银台', '收银台', 'FKHGL01', 2, 2, 0, 'VekCustomer', 'libVekCustomer.so', 'FKHXSD03', '', '', '', 60, 0),
       ('FHYK01', '会员卡', '会员卡操作', 'FKHGL01', 2, 2, 0, 'VekCustomer', 'libVekCustomer.so', 'FHYK01', '', '', '', 70, 0),
       ('FHYKK', '会员开卡', '会员开卡', 'FKHGL01', 2, 2, 0, 'VekCustomer', 'libVekCustomer.so', 'FHYKK', '', '', '', 80, 0),
       ('FKHCZSQ', '收客户欠款', '收客户欠款和预收款', 'FKHGL01', 2, 2, 0, 'VekCustomer', 'libVekCustomer.so', '010117', '', '', '', 90, 0),
       ('FKHYY', '客户预约', '客户预约', 'FKHGL01', 2, 2, 0, 'VekCustomer', 'libVekCustomer.so', 'FKHYY', '', '', '', 100, 0),
       ('FUNITEMMORE', '更多功能', '更多客户管理功能', 'FKHGL01', 2, 2, 0, 'VekCustomer', 'libVekCustomer.so', 'FUNITEMMORE', '', '', '', 110, 0),
       ('FKHXSL01', '销售列表', '销售单列表', 'FKHGL01', 3, 2, 0, 'VekCustomer', 'libVekCustomer.so', 'FKHXSL01', '', '', '', 10, 0),
       ('FKHDD01', '销售订单', '记销售订单', 'FKHGL01', 3, 2, 0, 'VekCustomer', 'libVekCustomer.so', 'FKHDD01', '', '', '', 20, 0),
       ('FKHBJ01', '报价单', '给客户的报价单', 'FKHGL01', 3, 2, 0, 'VekCustomer', 'libVekCustomer.so', 'FKHBJ01', '', '', '', 30, 0),
       ('FYSK01', '收款记录', '收款单列表', 'FKHGL01', 3, 2, 0, 'VekCustomer', 'libVekCustomer.so', 'FYSK01', '', '', '', 40, 0),
       ('FFWJL', '护理记录', '客户护理记录', 'FKHGL01', 3, 2, 0, 'VekCustomer', 'libVekCustomer.so', 'FFWJL', '', '', '', 50, 0),
       ('FFXGL', '返修记录', '串号返修记录', 'FKHGL01', 3, 2, 0, 'VekCustomer', 'libVekCustomer.so', 'FFXGL', '', '', '', 60, 0);

-- Rights of the administrator: every function and every action right ------------------
INSERT INTO T_User_Privilege (UserID, PrivCode)
VALUES (1, 'FKHGL01'),
       (1, 'FKHGLXZ01'),
       (1, 'FKHGLXZ02'),
       (1, 'FKHGLLB01'),
       (1, 'FKHGTGL'),
       (1, 'FKFFDX01'),
       (1, 'FKHYY'),
       (1, 'FKHXSD02'),
       (1, 'FKHXSD03'),
       (1, 'FKHXSL01'),
       (1, 'FDXD01'),
       (1, 'FKHDD01'),
       (1, 'FKHDDLB01'),
       (1, 'FKHBJ01'),
       (1, 'FKHBJLB01'),
       (1, 'FKHBJ02'),
       (1, 'FKHBJLB02'),
       (1, 'FYSK01'),
       (1, 'FHYK01'),
       (1, 'FHYKK'),
       (1, 'FHYKKJL'),
       (1, 'FHYXFJL'),
       (1, 'FKKJL'),
       (1, 'FFWXM'),
       (1, 'FFWJL'),
       (1, 'FHFJL'),
       (1, 'FFXGL'),
       (1, 'FUNITEMMORE'),
       (1, '010102'),  -- 新增客户
       (1, '010103'),  -- 客户资料
       (1, '010105'),  -- 客户价格策略
       (1, '010106'),  -- 客户销售记录
       (1, '010109'),  -- 客户维修记录
       (1, '010110'),  -- 客户积分
       (1, '010112'),  -- 客户财务信息
       (1, '010117'),  -- 收客户欠款和预收款
       (1, '010118'),  -- 客户配镜记录
       (1, '010119'),  -- 客户备忘
       (1, '010120'),  -- 会员开卡
       (1, '010122'),  -- 删除开卡记录
       (1, '010201'),  -- 查询客户列表
       (1, '010202'),  -- 导出客户
       (1, '010203'),  -- 删除客户
       (1, '010204'),  -- 修改客户
       (1, '010205'),  -- 客户沟通管理
       (1, '010303'),  -- 审核销售单
       (1, '010304'),  -- 反审核销售单
       (1, '010305'),  -- 销售退货
       (1, '010306'),  -- 修改销售员
       (1, '010404'),  -- 单据费用
       (1, '010405'),  -- 修改单据金额
       (1, '010411'),  -- 解除销售锁定
       (1, '011002'),  -- 收银台结账
       (1, '012001'),  -- 会员卡消费
       (1, '012002'),  -- 会员卡充值
       (1, '012003'),  -- 会员卡退卡和换卡
       (1, '012004'),  -- 会员卡挂失、解挂、停用、启用
       (1, '012005'),  -- 删除会员卡记录
       (1, '012006'),  -- 导出会员卡记录
       (1, '012007'),  -- 修改会员卡结束日期
       (1, '012008'),  -- 保存套餐项目
       (1, '012009'),  -- 修改套餐项目
       (1, '012010'),  -- 删除套餐项目
       (1, '012011');  -- 修改会员卡密码

-- Print reports and the columns of their print tables ------------------------------
INSERT INTO T_RptList (RptName, RptTName, FuncName, RptFile, IsDefault, SortID)
VALUES ('销售单', 'B_SALEBILL', 'FKHXSD02', '销售单.xml', 1, 1),
       ('销售小票', 'B_SALEBILL', 'FKHXSD03', '销售小票.xml', 1, 2),
       ('货品条码', 'R_BARCODE', 'FKHXSD02', '货品条码.xml', 0, 3),
       ('快递单', 'R_EXPRESSBILL', 'FKHGLLB01', '快递单.xml', 1, 4);

INSERT INTO T_RptDefine (RptTName, RptColCode, RptColName, SortID)
VALUES ('B_SALEBILL', 'IndexNo', 'IndexNo', 1),
       ('B_SALEBILL', 'AddAmount', 'AddAmount', 2),
       ('B_SALEBILL', 'BillAmount', 'BillAmount', 3),
       ('B_SALEBILL', 'BillCode', 'BillCode', 4),
       ('B_SALEBILL', 'BillDate', 'BillDate', 5),
       ('B_SALEBILL', 'ClientBillCode', 'ClientBillCode', 6),
       ('B_SALEBILL', 'CompanyAddr', 'CompanyAddr', 7),
       ('B_SALEBILL', 'CompanyAge', 'CompanyAge', 8),
       ('B_SALEBILL', 'CompanyBalAmount', 'CompanyBalAmount', 9),
       ('B_SALEBILL', 'CompanyMobile', 'CompanyMobile', 10),
       ('B_SALEBILL', 'CompanyName', 'CompanyName', 11),
       ('B_SALEBILL', 'CompanyOweAmount', 'CompanyOweAmount', 12),
       ('B_SALEBILL', 'CompanyPersonNo', 'CompanyPersonNo', 13),
       ('B_SALEBILL', 'CompanyQQ', 'CompanyQQ', 14),
       ('B_SALEBILL', 'CompanySex', 'CompanySex', 15),
       ('B_SALEBILL', 'CompanyTel', 'CompanyTel', 16),
       ('B_SALEBILL', 'CompanyVIPType', 'CompanyVIPType', 17),
       ('B_SALEBILL', 'ContactName', 'ContactName', 18),
       ('B_SALEBILL', 'ContactTel', 'ContactTel', 19),
       ('B_SALEBILL', 'CreateDate', 'CreateDate', 20),
       ('B_SALEBILL', 'CurScore', 'CurScore', 21),
       ('B_SALEBILL', 'DiscountAmount', 'DiscountAmount', 22),
       ('B_SALEBILL', 'DiscountRate', 'DiscountRate', 23),
       ('B_SALEBILL', 'EndDate', 'EndDate', 24),
       ('B_SALEBILL', 'ERPCode', 'ERPCode', 25),
       ('B_SALEBILL', 'FreeAmount', 'FreeAmount', 26),
       ('B_SALEBILL', 'GetAmount', 'GetAmount', 27),
       ('B_SALEBILL', 'ItemRecCount', 'ItemRecCount', 28),
       ('B_SALEBILL', 'ItemRemark', 'ItemRemark', 29),
       ('B_SALEBILL', 'LastUpdateDate', 'LastUpdateDate', 30),
       ('B_SALEBILL', 'LeaveAmount', 'LeaveAmount', 31),
       ('B_SALEBILL', 'LogisticsName', 'LogisticsName', 32),
       ('B_SALEBILL', 'LSAmount', 'LSAmount', 33),
       ('B_SALEBILL', 'LSPrice', 'LSPrice', 34),
       ('B_SALEBILL', 'MakeUserName', 'MakeUserName', 35),
       ('B_SALEBILL', 'MuUnitCount', 'MuUnitCount', 36),
       ('B_SALEBILL', 'MuUnitName', 'MuUnitName', 37),
       ('B_SALEBILL', 'Num8', 'Num8', 38),
       ('B_SALEBILL', 'OweAmount', 'OweAmount', 39),
       ('B_SALEBILL', 'OweFlag', 'OweFlag', 40),
       ('B_SALEBILL', 'PackNum', 'PackNum', 41),
       ('B_SALEBILL', 'PaymentType', 'PaymentType', 42),
       ('B_SALEBILL', 'PicPath', 'PicPath', 43),
       ('B_SALEBILL', 'ProdCode', 'ProdCode', 44),
       ('B_SALEBILL', 'ProdSNO', 'ProdSNO', 45),
       ('B_SALEBILL', 'ProdStyleName', 'ProdStyleName', 46),
       ('B_SALEBILL', 'ProdSup', 'ProdSup', 47),
       ('B_SALEBILL', 'ProdTypeName', 'ProdTypeName', 48),
       ('B_SALEBILL', 'RecBillGetAmount', 'RecBillGetAmount', 49),
       ('B_SALEBILL', 'Remark', 'Remark', 50),
       ('B_SALEBILL', 'SaleAmount', 'SaleAmount', 51),
       ('B_SALEBILL', 'SaleContent', 'SaleContent', 52),
       ('B_SALEBILL', 'SaleCount', 'SaleCount', 53),
       ('B_SALEBILL', 'SaleCountBig', 'SaleCountBig', 54),
       ('B_SALEBILL', 'SaleCountSmall', 'SaleCountSmall', 55),
       ('B_SALEBILL', 'SaleDiscountPrice', 'SaleDiscountPrice', 56),
       ('B_SALEBILL', 'SaleDiscountRate', 'SaleDiscountRate', 57),
       ('B_SALEBILL', 'SalePrice', 'SalePrice', 58),
       ('B_SALEBILL', 'SaleProperty', 'SaleProperty', 59),
       ('B_SALEBILL', 'SaleShowCount', 'SaleShowCount', 60),
       ('B_SALEBILL', 'SaleShowPrice', 'SaleShowPrice', 61),
       ('B_SALEBILL', 'SaleVal0', 'SaleVal0', 62),
       ('B_SALEBILL', 'SaleVal1', 'SaleVal1', 63),
       ('B_SALEBILL', 'SaleVal2', 'SaleVal2', 64),
       ('B_SALEBILL', 'SaleVal3', 'SaleVal3', 65),
       ('B_SALEBILL', 'SaleVal4', 'SaleVal4', 66),
       ('B_SALEBILL', 'SaleVal5', 'SaleVal5', 67),
       ('B_SALEBILL', 'SaleVal6', 'SaleVal6', 68),
       ('B_SALEBILL', 'SaleVal7', 'SaleVal7', 69),
       ('B_SALEBILL', 'Score', 'Score', 70),
       ('B_SALEBILL', 'SecCount', 'SecCount', 71),
       ('B_SALEBILL', 'SecPrice', 'SecPrice', 72),
       ('B_SALEBILL', 'SecUnitName', 'SecUnitName', 73),
       ('B_SALEBILL', 'SendAddr', 'SendAddr', 74),
       ('B_SALEBILL', 'ShowUnitName', 'ShowUnitName', 75),
       ('B_SALEBILL', 'SKUVal0', 'SKUVal0', 76),
       ('B_SALEBILL', 'SKUVal1', 'SKUVal1', 77),
       ('B_SALEBILL', 'SKUVal2', 'SKUVal2', 78),
       ('B_SALEBILL', 'SKUVal3', 'SKUVal3', 79),
       ('B_SALEBILL', 'SKUVal4', 'SKUVal4', 80),
       ('B_SALEBILL', 'SKUVal5', 'SKUVal5', 81),
       ('B_SALEBILL', 'SKUVal6', 'SKUVal6', 82),
       ('B_SALEBILL', 'SKUVal7', 'SKUVal7', 83),
       ('B_SALEBILL', 'StartDate', 'StartDate', 84),
       ('B_SALEBILL', 'SUPName', 'SUPName', 85),
       ('B_SALEBILL', 'Text8', 'Text8', 86),
       ('B_SALEBILL', 'UnitName', 'UnitName', 87),
       ('B_SALEBILL', 'UserName', 'UserName', 88),
       ('B_SALEBILL', 'VipCard', 'VipCard', 89),
       ('B_SALEBILL', 'Warehouse', 'Warehouse', 90);

INSERT INTO T_RptDefine (RptTName, RptColCode, RptColName, SortID)
VALUES ('R_BARCODE', 'IndexNo', 'IndexNo', 1),
       ('R_BARCODE', 'ERPCode', 'ERPCode', 2),
       ('R_BARCODE', 'InPrice', 'InPrice', 3),
       ('R_BARCODE', 'ProdCode', 'ProdCode', 4),
       ('R_BARCODE', 'ProdName', 'ProdName', 5),
       ('R_BARCODE', 'ProdStyleName', 'ProdStyleName', 6),
       ('R_BARCODE', 'ProdTypeName', 'ProdTypeName', 7),
       ('R_BARCODE', 'PROP_1', 'PROP_1', 8),
       ('R_BARCODE', 'PROP_2', 'PROP_2', 9),
       ('R_BARCODE', 'PROP_3', 'PROP_3', 10),
       ('R_BARCODE', 'PROP_4', 'PROP_4', 11),
       ('R_BARCODE', 'PROP_5', 'PROP_5', 12),
       ('R_BARCODE', 'PROP_6', 'PROP_6', 13),
       ('R_BARCODE', 'PROP_7', 'PROP_7', 14),
       ('R_BARCODE', 'PROP_8', 'PROP_8', 15),
       ('R_BARCODE', 'Remark', 'Remark', 16),
       ('R_BARCODE', 'SalePrice', 'SalePrice', 17),
       ('R_BARCODE', 'SKUVal', 'SKUVal', 18),
       ('R_BARCODE', 'SUPName', 'SUPName', 19),
       ('R_BARCODE', 'Text1', 'Text1', 20),
       ('R_BARCODE', 'Text2', 'Text2', 21),
       ('R_BARCODE', 'Text3', 'Text3', 22),
       ('R_BARCODE', 'Text4', 'Text4', 23),
       ('R_BARCODE', 'Text5', 'Text5', 24),
       ('R_BARCODE', 'Text6', 'Text6', 25),
       ('R_BARCODE', 'Text7', 'Text7', 26),
       ('R_BARCODE', 'Text8', 'Text8', 27),
       ('R_BARCODE', 'Text9', 'Text9', 28),
       ('R_BARCODE', 'Text10', 'Text10', 29),
       ('R_BARCODE', 'UnitName', 'UnitName', 30),
       ('R_BARCODE', 'WholeSalePrice', 'WholeSalePrice', 31);

INSERT INTO T_RptDefine (RptTName, RptColCode, RptColName, SortID)
VALUES ('R_EXPRESSBILL', 'Copies', 'Copies', 1),
       ('R_EXPRESSBILL', 'ProdCount', 'ProdCount', 2),
       ('R_EXPRESSBILL', 'ProdName', 'ProdName', 3),
       ('R_EXPRESSBILL', 'RecAddr', 'RecAddr', 4),
       ('R_EXPRESSBILL', 'RecCity', 'RecCity', 5),
       ('R_EXPRESSBILL', 'RecCompName', 'RecCompName', 6),
       ('R_EXPRESSBILL', 'RecName', 'RecName', 7),
       ('R_EXPRESSBILL', 'RecTel', 'RecTel', 8),
       ('R_EXPRESSBILL', 'Remark', 'Remark', 9),
       ('R_EXPRESSBILL', 'SenderAddr', 'SenderAddr', 10),
       ('R_EXPRESSBILL', 'SenderCompName', 'SenderCompName', 11),
       ('R_EXPRESSBILL', 'SenderName', 'SenderName', 12),
       ('R_EXPRESSBILL', 'SenderTel', 'SenderTel', 13),
       ('R_EXPRESSBILL', 'SKUVal', 'SKUVal', 14),
       ('R_EXPRESSBILL', 'TagData', 'TagData', 15);
